// The value cell on Windows: by default a volatile registry value of the
// current user's, which lasts until the user's session ends or the machine
// restarts; SETBYTE_CELL names a one-byte file to use instead.
#include <windows.h>

#include "cell_setting_name.h"
#include "platform.h"
#include "refusal.h"

namespace {

using platform::CellStatus;
using platform::Refusal;

constexpr wchar_t cell_key[] = L"Software\\setbyte";
constexpr wchar_t cell_value[] = L"cell";
constexpr platform::CellName registry_cell{
    platform::literal("HKEY_CURRENT_USER\\Software\\setbyte"), true};

// The setting's name in the wide characters that Windows asks for.
struct WideName {
    wchar_t characters[sizeof platform::cell_setting_name];
};
constexpr WideName widened(const char (&name)[sizeof platform::cell_setting_name]) {
    WideName wide{};
    for (unsigned i = 0; i < sizeof name; ++i) wide.characters[i] = static_cast<wchar_t>(name[i]);
    return wide;
}
constexpr WideName cell_setting_wide_name = widened(platform::cell_setting_name);

// SETBYTE_CELL, when it is set and not empty. The path is held in static
// storage: at the longest a variable can be it takes 64 KiB, too much for
// the stack.
class CellFile {
public:
    CellFile() {
        const DWORD length =
            GetEnvironmentVariableW(cell_setting_wide_name.characters, path_, path_size);
        chosen_ = length > 0 && length < path_size;
    }
    bool chosen() const { return chosen_; }
    const wchar_t* path() const { return path_; }

    // Tells the user, on one line of standard error, why the cell is not used.
    CellStatus tell_refusal(CellStatus status) const {
        static char name[3 * path_size];
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, path_, -1, name, sizeof name, nullptr, nullptr);
        const unsigned name_length = length > 0 ? static_cast<unsigned>(length - 1) : 0;
        return platform::tell_refusal({platform::Text{name, name_length}, false}, status);
    }

private:
    static constexpr DWORD path_size = 32768;  // the longest variable there can be
    static inline wchar_t path_[path_size];
    bool chosen_;
};

// Why a file that cannot be opened is refused. A directory cannot be opened
// as a file (that takes backup semantics, which for a process holding the
// backup privileges would also pass over the file's access rights): its
// attributes, of the link itself for a link, tell it apart. Only a read
// finds a cell missing: where a store cannot make one, it is refused.
CellStatus open_failure(const CellFile& cell, DWORD disposition, DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND && disposition == OPEN_EXISTING) return CellStatus::missing();
    if (error == ERROR_PATH_NOT_FOUND) return CellStatus::refused(Refusal::missing_directory);
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(cell.path());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                return CellStatus::refused(Refusal::symbolic_link);
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                return CellStatus::refused(Refusal::not_regular_file);
        }
    }
    return CellStatus::refused_by_system(error);
}

// Whether the open file may be used as the cell.
CellStatus check_open_file(HANDLE file) {
    if (GetFileType(file) != FILE_TYPE_DISK) return CellStatus::refused(Refusal::not_regular_file);
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information))
        return CellStatus::refused_by_system(GetLastError());
    // Opened with FILE_FLAG_OPEN_REPARSE_POINT, the handle is the link's own,
    // never its target's, and its attributes carry the reparse-point bit: a
    // symbolic link (or a junction, in open_failure) is refused before a
    // byte is read or written. No test reaches this, nor the check in
    // open_failure: wine cannot make a reparse point. The README says how to
    // see it on Windows (mklink).
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return CellStatus::refused(Refusal::symbolic_link);
    // A planted hard link would let a store overwrite another file.
    if (information.nNumberOfLinks > 1) return CellStatus::refused(Refusal::several_links);
    // Anything longer is some other file, named by mistake.
    if (information.nFileSizeHigh != 0 || information.nFileSizeLow > 1)
        return CellStatus::refused(Refusal::longer_than_one_byte);
    return CellStatus::done();
}

// The start of a path in the device namespace that still names a file:
// a drive (C:\) or a share (UNC\).
bool names_drive_or_share(const wchar_t* rest) {
    const bool drive = ((rest[0] | 0x20) >= L'a' && (rest[0] | 0x20) <= L'z') && rest[1] == L':' &&
                       rest[2] == L'\\';
    const bool share = (rest[0] | 0x20) == L'u' && (rest[1] | 0x20) == L'n' &&
                       (rest[2] | 0x20) == L'c' && rest[3] == L'\\';
    return drive || share;
}

// Whether `path` names a device (a port, a pipe, a disk, the console, NUL)
// rather than a file: the system's full form of it is then in the device
// namespace (\\.\ or \\?\) and not on a drive or share.
// Opening a device can act on it, so it is refused unopened.
bool names_device(const wchar_t* path) {
    static wchar_t full[32768];
    constexpr DWORD size = sizeof full / sizeof full[0];
    const DWORD length = GetFullPathNameW(path, size, full, nullptr);
    if (length < 4 || length >= size) return false;  // left to the open to judge
    const bool device_namespace = full[0] == L'\\' && full[1] == L'\\' &&
                                  (full[2] == L'.' || full[2] == L'?') && full[3] == L'\\';
    return device_namespace && !names_drive_or_share(full + 4);
}

// Opens the cell file without following a link, and checks it.
HANDLE open_cell_file(const CellFile& cell, DWORD access, DWORD disposition, CellStatus& status) {
    if (names_device(cell.path())) {
        status = CellStatus::refused(Refusal::not_regular_file);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE file = CreateFileW(
        cell.path(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        status = open_failure(cell, disposition, GetLastError());
        return file;
    }
    status = check_open_file(file);
    if (status.ok()) return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

CellStatus store_in_file(const CellFile& cell, unsigned char value) {
    CellStatus status;
    const HANDLE file = open_cell_file(cell, GENERIC_WRITE, OPEN_ALWAYS, status);
    if (file == INVALID_HANDLE_VALUE) return cell.tell_refusal(status);
    DWORD written = 0;
    if (!WriteFile(file, &value, 1, &written, nullptr) || written != 1)
        status = CellStatus::refused_by_system(GetLastError());
    CloseHandle(file);
    return status.ok() ? status : cell.tell_refusal(status);
}

CellStatus read_from_file(const CellFile& cell, unsigned char& value) {
    CellStatus status;
    const HANDLE file = open_cell_file(cell, GENERIC_READ, OPEN_EXISTING, status);
    if (file == INVALID_HANDLE_VALUE)
        return status.kind == CellStatus::Kind::missing ? status : cell.tell_refusal(status);
    DWORD count;
    if (!ReadFile(file, &value, 1, &count, nullptr))
        status = CellStatus::refused_by_system(GetLastError());
    CloseHandle(file);
    return status.ok() ? status : cell.tell_refusal(status);
}

CellStatus tell_registry_refusal(CellStatus status) {
    return platform::tell_refusal(registry_cell, status);
}

// A registry function's failure: its status is a system error code, which
// the registry functions return as a signed LSTATUS.
CellStatus registry_failure(LSTATUS status) {
    return CellStatus::refused_by_system(static_cast<DWORD>(status));
}

// Whether an existing cell key is volatile. A key that is saved to disk (one
// made by `reg add`, say) would keep the cell past a restart. Only a saved
// key may have a saved child, so one is asked for: a volatile key refuses it
// and nothing is made; a saved key gets it, and it is removed at once.
CellStatus check_volatile(HKEY key) {
    constexpr wchar_t probe_name[] = L"setbyte volatility probe";
    HKEY probe;
    DWORD disposition;
    const LSTATUS status = RegCreateKeyExW(key, probe_name, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_QUERY_VALUE, nullptr, &probe, &disposition);
    if (status == ERROR_CHILD_MUST_BE_VOLATILE) return CellStatus::done();
    if (status != ERROR_SUCCESS) return registry_failure(status);
    RegCloseKey(probe);
    if (disposition == REG_CREATED_NEW_KEY) RegDeleteKeyW(key, probe_name);
    return CellStatus::refused(Refusal::saved_to_disk);
}

// A volatile key is never written to disk: it goes when the session does.
// A key this store makes is volatile; one that was there is checked first.
CellStatus store_in_registry(unsigned char value) {
    HKEY key;
    DWORD disposition;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, cell_key, 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &key, &disposition);
    if (status != ERROR_SUCCESS) return tell_registry_refusal(registry_failure(status));
    CellStatus cell = disposition == REG_CREATED_NEW_KEY ? CellStatus::done() : check_volatile(key);
    if (cell.ok()) {
        status = RegSetValueExW(key, cell_value, 0, REG_BINARY, &value, 1);
        if (status != ERROR_SUCCESS) cell = registry_failure(status);
    }
    RegCloseKey(key);
    return cell.ok() ? cell : tell_registry_refusal(cell);
}

// What a saved key holds was not stored by setbyte, so it is not read.
CellStatus read_from_registry(unsigned char& value) {
    HKEY key;
    LSTATUS status =
        RegOpenKeyExW(HKEY_CURRENT_USER, cell_key, 0, KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY, &key);
    if (status == ERROR_FILE_NOT_FOUND) return CellStatus::missing();
    if (status != ERROR_SUCCESS) return tell_registry_refusal(registry_failure(status));
    CellStatus cell = check_volatile(key);
    if (cell.ok()) {
        DWORD size = 1;
        status = RegQueryValueExW(key, cell_value, nullptr, nullptr, &value, &size);
        if (status == ERROR_FILE_NOT_FOUND)
            cell = CellStatus::missing();
        else if (status == ERROR_MORE_DATA)
            cell = CellStatus::refused(Refusal::longer_than_one_byte);
        else if (status != ERROR_SUCCESS)
            cell = registry_failure(status);
    }
    RegCloseKey(key);
    return cell.kind == CellStatus::Kind::refused ? tell_registry_refusal(cell) : cell;
}

}  // namespace

CellStatus platform::store_cell(unsigned char value) {
    const CellFile cell;
    return cell.chosen() ? store_in_file(cell, value) : store_in_registry(value);
}

// A cell that does not exist yet is missing; an empty one reads as 0.
CellStatus platform::read_cell(unsigned char& value) {
    value = 0;
    const CellFile cell;
    return cell.chosen() ? read_from_file(cell, value) : read_from_registry(value);
}
