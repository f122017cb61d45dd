// The value cell on Windows: by default a volatile registry value of the
// current user's, which lasts until the user's session ends or the machine
// restarts; SETBYTE_CELL names a one-byte file to use instead.
#include <windows.h>

#include "platform.h"
#include "refusal.h"

namespace {

using platform::CellStatus;
using platform::Refusal;

constexpr wchar_t cell_key[] = L"Software\\setbyte";
constexpr wchar_t cell_value[] = L"cell";
constexpr platform::CellName registry_cell{
    platform::literal("HKEY_CURRENT_USER\\Software\\setbyte"), true};

// SETBYTE_CELL, when it is set and not empty.
class CellFile {
public:
    CellFile() {
        const DWORD length = GetEnvironmentVariableW(L"SETBYTE_CELL", path_, path_size);
        chosen_ = length > 0 && length < path_size;
    }
    bool chosen() const { return chosen_; }
    const wchar_t* path() const { return path_; }

    // Tells the user, on one line of standard error, why the cell is not used.
    CellStatus refuse(CellStatus status) const {
        static char name[3 * path_size];
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, path_, -1, name, sizeof name, nullptr, nullptr);
        const unsigned name_length = length > 0 ? static_cast<unsigned>(length - 1) : 0;
        return platform::tell_refusal({platform::Text{name, name_length}, false}, status);
    }

private:
    static constexpr DWORD path_size = 32768;  // the longest variable there can be
    wchar_t path_[path_size];
    bool chosen_;
};

// Opens the cell file without following a link, and checks it.
HANDLE open_cell_file(const CellFile& cell, DWORD access, DWORD disposition, CellStatus& status) {
    status = CellStatus::done();
    const HANDLE file = CreateFileW(
        cell.path(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            status = CellStatus::missing();
        else if (error == ERROR_PATH_NOT_FOUND)
            status = CellStatus::refused(Refusal::missing_directory);
        else
            status = CellStatus::refused_by_system(error);
        return file;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        status = CellStatus::refused(Refusal::not_regular_file);
    } else if (!GetFileInformationByHandle(file, &information)) {
        status = CellStatus::refused_by_system(GetLastError());
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        status = CellStatus::refused(Refusal::symbolic_link);
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        status = CellStatus::refused(Refusal::not_regular_file);
    } else if (information.nNumberOfLinks > 1) {
        // A planted hard link would let a store overwrite another file.
        status = CellStatus::refused(Refusal::several_links);
    } else {
        return file;
    }
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

CellStatus store_in_file(const CellFile& cell, unsigned char value) {
    CellStatus status;
    const HANDLE file = open_cell_file(cell, GENERIC_WRITE, OPEN_ALWAYS, status);
    if (file == INVALID_HANDLE_VALUE) return cell.refuse(status);
    DWORD written = 0;
    if (!WriteFile(file, &value, 1, &written, nullptr) || written != 1)
        status = CellStatus::refused_by_system(GetLastError());
    CloseHandle(file);
    return status.kind == CellStatus::Kind::done ? status : cell.refuse(status);
}

CellStatus read_from_file(const CellFile& cell, unsigned char& value) {
    CellStatus status;
    const HANDLE file = open_cell_file(cell, GENERIC_READ, OPEN_EXISTING, status);
    if (file == INVALID_HANDLE_VALUE)
        return status.kind == CellStatus::Kind::missing ? status : cell.refuse(status);
    DWORD count;
    if (!ReadFile(file, &value, 1, &count, nullptr))
        status = CellStatus::refused_by_system(GetLastError());
    CloseHandle(file);
    return status.kind == CellStatus::Kind::done ? status : cell.refuse(status);
}

CellStatus refuse_registry(CellStatus status) {
    return platform::tell_refusal(registry_cell, status);
}

// A volatile key is never written to disk: it goes when the session does.
CellStatus store_in_registry(unsigned char value) {
    HKEY key;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, cell_key, 0, nullptr, REG_OPTION_VOLATILE,
                                     KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return refuse_registry(CellStatus::refused_by_system(status));
    status = RegSetValueExW(key, cell_value, 0, REG_BINARY, &value, 1);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return refuse_registry(CellStatus::refused_by_system(status));
    return CellStatus::done();
}

CellStatus read_from_registry(unsigned char& value) {
    HKEY key;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, cell_key, 0, KEY_QUERY_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND) return CellStatus::missing();
    if (status != ERROR_SUCCESS) return refuse_registry(CellStatus::refused_by_system(status));
    DWORD size = 1;
    status = RegQueryValueExW(key, cell_value, nullptr, nullptr, &value, &size);
    RegCloseKey(key);
    if (status == ERROR_FILE_NOT_FOUND) return CellStatus::missing();
    if (status == ERROR_MORE_DATA)
        return refuse_registry(CellStatus::refused(Refusal::longer_than_one_byte));
    if (status != ERROR_SUCCESS) return refuse_registry(CellStatus::refused_by_system(status));
    return CellStatus::done();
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
