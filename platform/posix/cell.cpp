// The value cell on POSIX systems: a one-byte regular file, by default in
// memory-backed /dev/shm, so that it lasts until the system restarts.
//
// The cell lives in a directory that everyone may write, so it is treated as
// hostile: it is opened without following a symbolic link and without
// blocking on a FIFO, and the open file must be a regular file of this user's
// alone before a byte of it is read or written.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform.h"

namespace {

constexpr int open_flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr mode_t new_cell_mode = 0600;

class CellLocation {
public:
    // The file that SETBYTE_CELL names, else setbyte-UID in /dev/shm (or in
    // /tmp where /dev/shm is not a directory).
    CellLocation() : user_(geteuid()) {
        const char* chosen = getenv("SETBYTE_CELL");
        if (chosen != nullptr && *chosen != '\0') {
            path_ = chosen;
            return;
        }
        struct stat shm;
        const bool have_shm = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode);
        compose_default_path(have_shm ? "/dev/shm/setbyte-" : "/tmp/setbyte-");
        path_ = default_path_;
    }

    const char* path() const { return path_; }
    uid_t user() const { return user_; }

private:
    void compose_default_path(const char* prefix) {
        char* end = stpcpy(default_path_, prefix);
        char digits[3 * sizeof(uid_t)];
        unsigned count = 0;
        uid_t rest = user_;
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        while (count != 0) *end++ = digits[--count];
        *end = '\0';
    }

    uid_t user_;
    const char* path_;
    char default_path_[sizeof "/dev/shm/setbyte-" + 3 * sizeof(uid_t)];
};

// Tells the user, on one line of standard error, why the cell is not used.
bool refuse(const CellLocation& cell, const char* reason) {
    const auto piece = [](const char* text) {
        return iovec{const_cast<char*>(text), strlen(text)};
    };
    const iovec line[] = {piece(platform::program_name),
                          piece(": value cell "),
                          piece(cell.path()),
                          piece(": "),
                          piece(reason),
                          piece("\n")};
    [[maybe_unused]] const ssize_t written =
        writev(STDERR_FILENO, line, sizeof line / sizeof line[0]);
    return false;
}

// Whether the directory that would hold `path` exists.
bool parent_directory_exists(const char* path) {
    const char* last_slash = strrchr(path, '/');
    if (last_slash == nullptr) return true;  // the working directory
    char directory[PATH_MAX];
    const size_t length = last_slash == path ? 1 : static_cast<size_t>(last_slash - path);
    if (length >= sizeof directory) return false;
    memcpy(directory, path, length);
    directory[length] = '\0';
    struct stat status;
    return stat(directory, &status) == 0 && S_ISDIR(status.st_mode);
}

// Not a fault for a reader: a cell that was never written reads as 0.
constexpr char cell_missing[] = "does not exist";

const char* open_failure_reason(int error, const char* path) {
    switch (error) {
        case ELOOP: return "is a symbolic link";
        case EISDIR:
        case ENXIO: return "is not a regular file";  // ENXIO: a FIFO with no reader
        case ENOENT:
            return parent_directory_exists(path) ? cell_missing
                                                 : "is in a directory that does not exist";
        default: return strerror(error);
    }
}

// Why the open cell must not be used, or nullptr when it is sound.
const char* unsound_cell_reason(int descriptor, uid_t user) {
    struct stat cell;
    if (fstat(descriptor, &cell) != 0) return strerror(errno);
    if (!S_ISREG(cell.st_mode)) return "is not a regular file";
    if (cell.st_uid != user) return "is owned by another user";
    if ((cell.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "is writable by group or others";
    // A hard link planted under the cell's name would let a store overwrite
    // the first byte of the file it links to.
    if (cell.st_nlink > 1) return "has more than one link";
    return nullptr;
}

// Opens the cell and checks it. Returns the descriptor, or -1 and why the
// cell cannot be used.
int open_sound_cell(const CellLocation& cell, int flags, const char*& reason) {
    const int descriptor = open(cell.path(), flags | open_flags, new_cell_mode);
    if (descriptor < 0) {
        reason = open_failure_reason(errno, cell.path());
        return -1;
    }
    reason = unsound_cell_reason(descriptor, cell.user());
    if (reason == nullptr) return descriptor;
    close(descriptor);
    return -1;
}

}  // namespace

// One byte written in place at offset 0, never truncated, so that a reader
// running at the same time sees either the old byte or the new one.
bool platform::store_cell(unsigned char value) {
    const CellLocation cell;
    const char* reason;
    const int descriptor = open_sound_cell(cell, O_WRONLY | O_CREAT, reason);
    if (descriptor < 0) return refuse(cell, reason);
    const bool written = pwrite(descriptor, &value, 1, 0) == 1;
    if (!written) reason = strerror(errno);
    if (close(descriptor) != 0 && written) reason = strerror(errno);
    return reason == nullptr || refuse(cell, reason);
}

// A cell that does not exist yet, or is empty, reads as 0.
bool platform::read_cell(unsigned char& value) {
    const CellLocation cell;
    const char* reason;
    value = 0;
    const int descriptor = open_sound_cell(cell, O_RDONLY, reason);
    if (descriptor < 0) return reason == cell_missing || refuse(cell, reason);
    if (pread(descriptor, &value, 1, 0) < 0) reason = strerror(errno);
    close(descriptor);
    return reason == nullptr || refuse(cell, reason);
}
