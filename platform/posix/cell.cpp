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
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cell_setting.h"
#include "platform.h"
#include "refusal.h"

namespace {

constexpr int open_flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr mode_t new_cell_mode = 0600;

class CellLocation {
public:
    // The file that SETBYTE_CELL names, else setbyte-UID in /dev/shm (or in
    // /tmp where /dev/shm is not a directory).
    CellLocation() : user_(geteuid()) {
        const char* chosen = posix::cell_setting();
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

    // Tells the user, on one line of standard error, why the cell is not used.
    platform::CellStatus refuse(platform::CellStatus status) const {
        const platform::Text name{path_, static_cast<unsigned>(strlen(path_))};
        return platform::tell_refusal({name, path_ == default_path_}, status);
    }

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

using platform::CellStatus;
using platform::Refusal;

CellStatus open_failure(int error, const char* path) {
    switch (error) {
        case ELOOP: return CellStatus::refused(Refusal::symbolic_link);
        case EISDIR:
        case ENXIO:
            return CellStatus::refused(Refusal::not_regular_file);  // ENXIO: a FIFO with no reader
        case ENOENT:
            return parent_directory_exists(path) ? CellStatus::missing()
                                                 : CellStatus::refused(Refusal::missing_directory);
        default: return CellStatus::refused_by_system(error);
    }
}

// Whether the open cell may be used.
CellStatus check_open_cell(int descriptor, uid_t user) {
    struct stat cell;
    if (fstat(descriptor, &cell) != 0) return CellStatus::refused_by_system(errno);
    if (!S_ISREG(cell.st_mode)) return CellStatus::refused(Refusal::not_regular_file);
    if (cell.st_uid != user) return CellStatus::refused(Refusal::owned_by_another_user);
    if ((cell.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return CellStatus::refused(Refusal::writable_by_others);
    // A hard link planted under the cell's name would let a store overwrite
    // the first byte of the file it links to.
    if (cell.st_nlink > 1) return CellStatus::refused(Refusal::several_links);
    return CellStatus::done();
}

// Opens the cell and checks it. Returns the descriptor, or -1 and why the
// cell cannot be used.
int open_sound_cell(const CellLocation& cell, int flags, CellStatus& status) {
    const int descriptor = open(cell.path(), flags | open_flags, new_cell_mode);
    if (descriptor < 0) {
        status = open_failure(errno, cell.path());
        return -1;
    }
    status = check_open_cell(descriptor, cell.user());
    if (status.kind == CellStatus::Kind::done) return descriptor;
    close(descriptor);
    return -1;
}

}  // namespace

// One byte written in place at offset 0, never truncated, so that a reader
// running at the same time sees either the old byte or the new one.
CellStatus platform::store_cell(unsigned char value) {
    const CellLocation cell;
    CellStatus status;
    const int descriptor = open_sound_cell(cell, O_WRONLY | O_CREAT, status);
    if (descriptor < 0) return cell.refuse(status);
    if (pwrite(descriptor, &value, 1, 0) != 1) status = CellStatus::refused_by_system(errno);
    if (close(descriptor) != 0 && status.kind == CellStatus::Kind::done)
        status = CellStatus::refused_by_system(errno);
    return status.kind == CellStatus::Kind::done ? status : cell.refuse(status);
}

// A cell that does not exist yet is missing; an empty one reads as 0.
CellStatus platform::read_cell(unsigned char& value) {
    const CellLocation cell;
    CellStatus status;
    value = 0;
    const int descriptor = open_sound_cell(cell, O_RDONLY, status);
    if (descriptor < 0)
        return status.kind == CellStatus::Kind::missing ? status : cell.refuse(status);
    if (pread(descriptor, &value, 1, 0) < 0) status = CellStatus::refused_by_system(errno);
    close(descriptor);
    return status.kind == CellStatus::Kind::done ? status : cell.refuse(status);
}
