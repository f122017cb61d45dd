// The value cell on POSIX systems: a regular file of 0 or 1 bytes, by
// default in memory-backed /dev/shm, so that it lasts until the system
// restarts.
//
// The cell lives in a directory that everyone may write, so it is treated as
// hostile. Whatever stands under the cell's name is looked at before it is
// opened, so that a device or a FIFO is never opened; the open (which never
// follows a symbolic link nor blocks) must then give that same file, and it
// must be a cell of this user's alone, outside the kernel's own file
// systems, before a byte of it is read or written.
//
// Nothing here changes the process: a failed write is reported like any
// other failure, whatever the signal dispositions, and every descriptor is
// closed on every path.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "cell_setting.h"
#include "platform.h"
#include "refusal.h"

namespace {

using platform::CellStatus;
using platform::Refusal;

// No O_CLOEXEC, here or on the look's descriptor (look_at_name): each is
// closed before the program or the bash builtin returns, and nothing runs
// another program meanwhile (the programs exec nothing; bash cannot fork
// while a builtin runs). Asking for it would cost a system call more,
// which musl adds after the open.
constexpr int open_flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
constexpr mode_t cell_mode = 0600;
constexpr off_t largest_cell = 1;

bool is_directory(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

class CellLocation {
public:
    // The file that SETBYTE_CELL names, else setbyte-UID in /dev/shm, or in
    // /tmp where /dev/shm is not a directory. That is asked only when the
    // cell is not found in /dev/shm (fall_back_to_tmp), which spares a path
    // lookup at every use of an existing default cell.
    CellLocation() : user_(geteuid()) {
        const char* chosen = posix::cell_setting();
        if (chosen != nullptr && *chosen != '\0') {
            path_ = chosen;
            return;
        }
        compose_default_path("/dev/shm/setbyte-");
        path_ = default_path_;
    }

    // Moves the default cell, not found in /dev/shm, to /tmp if /dev/shm is
    // not a directory. Tells whether it moved.
    bool fall_back_to_tmp() {
        if (path_ != default_path_ || in_tmp_ || is_directory("/dev/shm")) return false;
        compose_default_path("/tmp/setbyte-");
        in_tmp_ = true;
        return true;
    }

    const char* path() const { return path_; }
    uid_t user() const { return user_; }

    // Tells the user, on one line of standard error, why the cell is not used.
    CellStatus refuse(CellStatus status) const {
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
    bool in_tmp_ = false;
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
    return is_directory(directory);
}

// Whether a file of this kind may serve as the cell: a regular file of at
// most one byte that only its owner, this user, may write. A longer file is
// some other file of the user's, named by mistake.
CellStatus check_cell(const struct stat& cell, uid_t user) {
    if (S_ISLNK(cell.st_mode)) return CellStatus::refused(Refusal::symbolic_link);
    if (!S_ISREG(cell.st_mode)) return CellStatus::refused(Refusal::not_regular_file);
    if (cell.st_uid != user) return CellStatus::refused(Refusal::owned_by_another_user);
    if ((cell.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return CellStatus::refused(Refusal::writable_by_others);
    // A hard link planted under the cell's name would let a store overwrite
    // the first byte of the file it links to.
    if (cell.st_nlink > 1) return CellStatus::refused(Refusal::several_links);
    if (cell.st_size > largest_cell) return CellStatus::refused(Refusal::longer_than_one_byte);
    return CellStatus::done();
}

// File systems whose files are the kernel's interfaces rather than stored
// data: a byte written to one of them acts on the system.
bool is_kernel_file_system(const struct statfs& system) {
    constexpr uint32_t configfs_magic = 0x62656570;
    constexpr uint32_t fusectl_magic = 0x65735543;
    switch (static_cast<uint32_t>(system.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case SELINUX_MAGIC:
        case SMACK_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
        case BINFMTFS_MAGIC:
        case configfs_magic:
        case fusectl_magic: return true;
        default: return false;
    }
}

CellStatus open_failure(int error) {
    switch (error) {
        case ELOOP: return CellStatus::refused(Refusal::symbolic_link);
        case EISDIR:
        case ENXIO: return CellStatus::refused(Refusal::not_regular_file);
        default: return CellStatus::refused_by_system(error);
    }
}

enum class Use { reading, writing };

// The cell as this run holds it open.
struct OpenCell {
    int descriptor;
    bool created;  // by this run, which removes it again if it cannot be used
    dev_t device;
    ino_t inode;
};

// Removes a cell that this run created and could not use, provided its name
// still refers to it, so that a failed first store leaves nothing behind.
void remove_created_cell(const char* path, const OpenCell& cell) {
    struct stat named;
    if (lstat(path, &named) == 0 && named.st_dev == cell.device && named.st_ino == cell.inode)
        unlink(path);
}

// Closes the cell; `status` is how its use went, and becomes a failure if
// the close fails.
CellStatus close_cell(const char* path, const OpenCell& cell, CellStatus status) {
    if (close(cell.descriptor) != 0 && status.kind == CellStatus::Kind::done)
        status = CellStatus::refused_by_system(errno);
    if (status.kind != CellStatus::Kind::done && cell.created) remove_created_cell(path, cell);
    return status;
}

// Gives a cell that this run created exactly cell_mode (the umask may have
// taken bits off), and describes the open cell.
CellStatus describe_open_cell(OpenCell& cell, struct stat& opened) {
    if (cell.created && fchmod(cell.descriptor, cell_mode) != 0)
        return CellStatus::refused_by_system(errno);
    if (fstat(cell.descriptor, &opened) != 0) return CellStatus::refused_by_system(errno);
    cell.device = opened.st_dev;
    cell.inode = opened.st_ino;
    return CellStatus::done();
}

// What stands under the cell's name, seen before it is opened.
struct NamedFile {
    struct stat status;
    bool on_kernel_file_system;
};

// Looks at the file under `path` through an O_PATH descriptor, which opens
// nothing: none of a device's or a kernel file's own code runs. The status
// and the file system seen are that one file's, however the path changes
// meanwhile. A kernel file is thus refused for that reason (the files of
// some report a size of a page) and never opened. Returns 0 or an errno.
int look_at_name(const char* path, NamedFile& named) {
    const int descriptor = open(path, O_PATH | O_NOFOLLOW);
    if (descriptor < 0) return errno;
    struct statfs system;
    int error = 0;
    if (fstat(descriptor, &named.status) != 0 || fstatfs(descriptor, &system) != 0)
        error = errno;
    else
        named.on_kernel_file_system = is_kernel_file_system(system);
    close(descriptor);
    return error;
}

CellStatus check_named_cell(const NamedFile& named, uid_t user) {
    if (named.on_kernel_file_system) return CellStatus::refused(Refusal::kernel_file_system);
    return check_cell(named.status, user);
}

// Checks the open file again, in case its name changed hands meanwhile. A
// file opened under a name already looked at has been found to be that same
// file: the same device number is the same file system, which was checked
// then, so only a file this run created is asked for its file system now.
CellStatus check_open_cell(const OpenCell& cell, const struct stat& opened, uid_t user) {
    if (cell.created) {
        struct statfs system;
        if (fstatfs(cell.descriptor, &system) != 0) return CellStatus::refused_by_system(errno);
        if (is_kernel_file_system(system)) return CellStatus::refused(Refusal::kernel_file_system);
    }
    return check_cell(opened, user);
}

// Looks at the cell's name (see look_at_name). The default cell moves to
// /tmp when it is not found because /dev/shm is not a directory.
int look_at_cell(CellLocation& location, NamedFile& named) {
    const int error = look_at_name(location.path(), named);
    if ((error == ENOENT || error == ENOTDIR) && location.fall_back_to_tmp())
        return look_at_name(location.path(), named);
    return error;
}

bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Tries made when other runs create or remove the cell between this run's
// look at its name and its open.
constexpr int open_attempts = 3;

// Opens the cell for `use`, creating it when a store finds none. On success
// `cell` holds it open; otherwise nothing is held.
CellStatus open_cell(CellLocation& location, Use use, OpenCell& cell) {
    CellStatus status = CellStatus::done();
    for (int attempt = 0; attempt < open_attempts; ++attempt) {
        NamedFile named;
        cell.created = false;
        const int look_error = look_at_cell(location, named);
        const char* path = location.path();
        if (look_error == 0) {
            status = check_named_cell(named, location.user());
            if (status.kind != CellStatus::Kind::done) return status;
            cell.descriptor = open(path, (use == Use::writing ? O_WRONLY : O_RDONLY) | open_flags);
        } else if (look_error != ENOENT) {
            return CellStatus::refused_by_system(look_error);
        } else if (!parent_directory_exists(path)) {
            return CellStatus::refused(Refusal::missing_directory);
        } else if (use == Use::reading) {
            return CellStatus::missing();
        } else {
            cell.descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | open_flags, cell_mode);
            cell.created = cell.descriptor >= 0;
        }
        if (cell.descriptor < 0) {
            const int error = errno;
            status = open_failure(error);
            if (error == ENOENT || error == EEXIST) continue;  // another run removed or created it
            return status;
        }
        struct stat opened;
        status = describe_open_cell(cell, opened);
        if (status.kind == CellStatus::Kind::done && !cell.created &&
            !same_file(opened, named.status)) {
            close(cell.descriptor);  // replaced between the look and the open
            status = CellStatus::refused_by_system(EAGAIN);
            continue;
        }
        if (status.kind == CellStatus::Kind::done)
            status = check_open_cell(cell, opened, location.user());
        if (status.kind == CellStatus::Kind::done) return status;
        return close_cell(path, cell, status);
    }
    return status;
}

}  // namespace

// One byte written in place at offset 0, never truncated, so that a reader
// running at the same time sees either the old byte or the new one.
CellStatus platform::store_cell(unsigned char value) {
    CellLocation location;
    OpenCell cell;
    CellStatus status = open_cell(location, Use::writing, cell);
    if (status.kind != CellStatus::Kind::done) return location.refuse(status);
    const ssize_t written = pwrite(cell.descriptor, &value, 1, 0);
    if (written != 1) status = CellStatus::refused_by_system(written < 0 ? errno : EIO);
    status = close_cell(location.path(), cell, status);
    return status.kind == CellStatus::Kind::done ? status : location.refuse(status);
}

// A cell that does not exist yet is missing; an empty one reads as 0.
CellStatus platform::read_cell(unsigned char& value) {
    CellLocation location;
    OpenCell cell;
    value = 0;
    CellStatus status = open_cell(location, Use::reading, cell);
    if (status.kind == CellStatus::Kind::missing) return status;
    if (status.kind != CellStatus::Kind::done) return location.refuse(status);
    if (pread(cell.descriptor, &value, 1, 0) < 0) status = CellStatus::refused_by_system(errno);
    status = close_cell(location.path(), cell, status);
    return status.kind == CellStatus::Kind::done ? status : location.refuse(status);
}
