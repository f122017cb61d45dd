// The value cell on Windows: by default a volatile registry value of the
// current user's, which lasts until the user's session ends or the machine
// restarts; SETBYTE_CELL names a one-byte file to use instead.
#include <windows.h>

#include "output.h"
#include "platform.h"

namespace {

constexpr wchar_t cell_key[] = L"Software\\setbyte";
constexpr wchar_t cell_value[] = L"cell";
constexpr wchar_t registry_cell_name[] = L"HKEY_CURRENT_USER\\Software\\setbyte";

// SETBYTE_CELL, when it is set and not empty.
class CellFile {
public:
    CellFile() {
        const DWORD length = GetEnvironmentVariableW(L"SETBYTE_CELL", path_, path_size);
        chosen_ = length > 0 && length < path_size;
    }
    bool chosen() const { return chosen_; }
    const wchar_t* path() const { return path_; }

private:
    static constexpr DWORD path_size = 32768;  // the longest variable there can be
    wchar_t path_[path_size];
    bool chosen_;
};

// Tells the user, on one line of standard error, why the cell is not used.
bool refuse(const wchar_t* cell, const char* reason) {
    const HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
    windows_output::write_ascii(error_output, platform::program_name);
    windows_output::write_ascii(error_output, ": value cell ");
    windows_output::write_wide(error_output, cell);
    windows_output::write_ascii(error_output, ": ");
    windows_output::write_ascii(error_output, reason);
    windows_output::write_ascii(error_output, "\r\n");
    return false;
}

// Refuses the cell in the system's own words for `error`, without their
// closing full stop.
bool refuse_with_system_error(const wchar_t* cell, DWORD error) {
    char reason[256];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reason, sizeof reason, nullptr);
    while (length > 0 && (reason[length - 1] == '\r' || reason[length - 1] == '\n' ||
                          reason[length - 1] == '.' || reason[length - 1] == ' '))
        --length;
    if (length == 0) return refuse(cell, "cannot be used");
    reason[length] = '\0';
    return refuse(cell, reason);
}

constexpr char cell_missing[] = "does not exist";

// Opens the cell file without following a link, or gives why it cannot be.
HANDLE open_cell_file(const CellFile& cell, DWORD access, DWORD disposition, const char*& reason,
                      DWORD& error) {
    reason = nullptr;
    error = ERROR_SUCCESS;
    const HANDLE file = CreateFileW(
        cell.path(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) reason = cell_missing;
        if (error == ERROR_PATH_NOT_FOUND) reason = "is in a directory that does not exist";
        return file;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        reason = "is not a regular file";
    } else if (!GetFileInformationByHandle(file, &information)) {
        error = GetLastError();
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        reason = "is a symbolic link";
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = "is not a regular file";
    } else if (information.nNumberOfLinks > 1) {
        // A planted hard link would let a store overwrite another file.
        reason = "has more than one link";
    } else {
        return file;
    }
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

bool refuse(const wchar_t* cell, const char* reason, DWORD error) {
    return reason != nullptr ? refuse(cell, reason) : refuse_with_system_error(cell, error);
}

bool store_in_file(const CellFile& cell, unsigned char value) {
    const char* reason;
    DWORD error;
    const HANDLE file = open_cell_file(cell, GENERIC_WRITE, OPEN_ALWAYS, reason, error);
    if (file == INVALID_HANDLE_VALUE) return refuse(cell.path(), reason, error);
    DWORD written = 0;
    const bool stored = WriteFile(file, &value, 1, &written, nullptr) && written == 1;
    error = GetLastError();
    CloseHandle(file);
    return stored || refuse_with_system_error(cell.path(), error);
}

bool read_from_file(const CellFile& cell, unsigned char& value) {
    const char* reason;
    DWORD error;
    const HANDLE file = open_cell_file(cell, GENERIC_READ, OPEN_EXISTING, reason, error);
    if (file == INVALID_HANDLE_VALUE)
        return reason == cell_missing || refuse(cell.path(), reason, error);
    DWORD count;
    const bool read = ReadFile(file, &value, 1, &count, nullptr);
    error = GetLastError();
    CloseHandle(file);
    return read || refuse_with_system_error(cell.path(), error);
}

// A volatile key is never written to disk: it goes when the session does.
bool store_in_registry(unsigned char value) {
    HKEY key;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, cell_key, 0, nullptr, REG_OPTION_VOLATILE,
                                     KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return refuse_with_system_error(registry_cell_name, status);
    status = RegSetValueExW(key, cell_value, 0, REG_BINARY, &value, 1);
    RegCloseKey(key);
    return status == ERROR_SUCCESS || refuse_with_system_error(registry_cell_name, status);
}

bool read_from_registry(unsigned char& value) {
    HKEY key;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, cell_key, 0, KEY_QUERY_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND) return true;
    if (status != ERROR_SUCCESS) return refuse_with_system_error(registry_cell_name, status);
    DWORD size = 1;
    status = RegQueryValueExW(key, cell_value, nullptr, nullptr, &value, &size);
    RegCloseKey(key);
    if (status == ERROR_FILE_NOT_FOUND || (status == ERROR_SUCCESS && size == 0)) {
        value = 0;
        return true;
    }
    if (status == ERROR_MORE_DATA) return refuse(registry_cell_name, "does not hold one byte");
    return status == ERROR_SUCCESS || refuse_with_system_error(registry_cell_name, status);
}

}  // namespace

bool platform::store_cell(unsigned char value) {
    const CellFile cell;
    return cell.chosen() ? store_in_file(cell, value) : store_in_registry(value);
}

// A cell that does not exist yet, or is empty, reads as 0.
bool platform::read_cell(unsigned char& value) {
    value = 0;
    const CellFile cell;
    return cell.chosen() ? read_from_file(cell, value) : read_from_registry(value);
}
