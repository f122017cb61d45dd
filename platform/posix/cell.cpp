// The value cell on POSIX systems: a regular file of 0 or 1 bytes, by
// default in memory-backed /dev/shm, so that it lasts until the system
// restarts. An empty cell reads as 0, as a missing one does.
//
// The cell's directory may be one that everyone may write, so whatever
// stands under the name is treated as hostile. What holds, and where:
//  1. Every step finds the name in the same directory, held open from the
//     start (open_cell_directory).
//  2. What stands under the name is looked at, not opened (look_at_name).
//  3. Where others may rename files there, only the file looked at is
//     opened, through /proc (without it such a cell is refused); elsewhere
//     the name is, so a file that another user put under it in a sticky
//     directory once the user's cell was removed may be opened (a FIFO's
//     waiting reader is woken). The file opened must be the file looked at,
//     or nothing is read or written (open_existing_cell).
//  4. A byte is read or written only in a regular file of this user's
//     alone, of at most one byte, outside the kernel's own file systems
//     (check_cell, check_file_system).
//  5. A new cell never replaces a file, and one that fails is not left
//     under the name (make_new_cell).
//
// A failed write is reported like any other failure, as the programs and
// builtins keep SIGPIPE and SIGXFSZ away (entry.cpp, shell_builtin.cpp).
// Every descriptor is closed on every path before a message is written.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "cell_path.h"
#include "cell_setting.h"
#include "decimal.h"
#include "platform.h"
#include "refusal.h"

namespace {

using platform::CellStatus;
using platform::Refusal;

// No O_CLOEXEC: every descriptor is closed before the program or builtin
// returns, and nothing runs another program meanwhile (a shell cannot fork
// while a builtin runs); musl's open would add a call for it, openat not.
constexpr int open_flags = O_NONBLOCK | O_NOCTTY;
constexpr mode_t cell_mode = 0600;
constexpr off_t largest_cell = 1;

// Tries made while other runs make and remove the cell meanwhile.
constexpr int make_attempts = 3;

platform::posix::CellSetting cell_setting;

CellStatus refused(Refusal reason) { return CellStatus::refused(reason); }

CellStatus system_failure(int error) {
    return CellStatus::refused_by_system(static_cast<unsigned long>(error));
}

bool refused_for(CellStatus status, Refusal reason) {
    return status.kind == CellStatus::Kind::refused && status.reason == reason;
}

class CellLocation {
public:
    // The file that SETBYTE_CELL names, else setbyte-UID in /dev/shm, or in
    // /tmp where /dev/shm is not a directory (fall_back_to_tmp).
    CellLocation() : user_(geteuid()) {
        const char* chosen = cell_setting.value();
        compose_default_path("/dev/shm/setbyte-");
        path_ = chosen != nullptr && *chosen != '\0' ? chosen : default_path_;
    }

    // path_ may point into the object itself.
    CellLocation(const CellLocation&) = delete;
    CellLocation& operator=(const CellLocation&) = delete;

    // Moves the default cell to /tmp, once. Tells whether it moved.
    bool fall_back_to_tmp() {
        if (path_ != default_path_ || in_tmp_) return false;
        compose_default_path("/tmp/setbyte-");
        in_tmp_ = true;
        return true;
    }

    const char* path() const { return path_; }
    uid_t user() const { return user_; }

    // Tells the user, on one line of standard error, why the cell is not used.
    CellStatus tell(CellStatus status) const {
        const platform::Text name{path_, static_cast<unsigned>(strlen(path_))};
        return platform::tell_refusal({name, path_ == default_path_}, status);
    }

private:
    void compose_default_path(const char* prefix) {
        platform::posix::put_decimal(stpcpy(default_path_, prefix), user_);
    }

    uid_t user_;
    const char* path_;
    bool in_tmp_ = false;
    char default_path_[sizeof "/dev/shm/setbyte-" - 1 + platform::posix::decimal_size];
};

// A descriptor closed when it goes out of scope, or released to be closed
// where its close has something to report.
class Descriptor {
public:
    explicit Descriptor(int number = -1) : number_(number) {}
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // Closes the descriptor held before, keeping errno for the caller.
    void reset(int number) {
        if (number_ >= 0) {
            const int error = errno;
            close(number_);
            errno = error;
        }
        number_ = number;
    }
    int get() const { return number_; }
    int release() {
        const int number = number_;
        number_ = -1;
        return number;
    }

private:
    int number_;
};

// The /proc/self/fd entry of a descriptor: a link to the very file it
// holds, which opening follows even when the file's name has changed. The
// number is written unsigned: a negative one sign-extended would overrun.
class DescriptorPath {
public:
    explicit DescriptorPath(int descriptor) {
        platform::posix::put_decimal(stpcpy(path_, "/proc/self/fd/"),
                                     static_cast<unsigned long>(descriptor));
    }
    const char* get() const { return path_; }

private:
    char path_[sizeof "/proc/self/fd/" - 1 + platform::posix::decimal_size];
};

// Whether only this user and root may rename or remove the user's files in
// the directory: it is theirs, and closed to others or sticky. In a sticky
// one others may still put a file under a name that is free.
bool only_user_renames(const struct stat& directory, uid_t user) {
    const bool owner_trusted = directory.st_uid == user || directory.st_uid == 0;
    const bool others_may_write = (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return owner_trusted && (!others_may_write || (directory.st_mode & S_ISVTX) != 0);
}

// The directory that holds the cell, held open.
struct CellDirectory {
    Descriptor held;
    const char* name;  // the cell's name in it
    struct stat status;
    uid_t user;
    bool only_user_renames;
};

// A directory that is not there, whichever step finds it (even the working one, removed).
CellStatus directory_failure(int error) {
    return error == ENOENT || error == ENOTDIR ? refused(Refusal::missing_directory)
                                               : system_failure(error);
}

// Opens the directory that holds `path` (O_PATH), piece by piece
// (cell_path.h), the cell's name being the last component.
CellStatus open_directory(const char* path, CellDirectory& directory) {
    const char* const name = directory.name = platform::posix::cell_name_in(path);
    if (name == path) {
        directory.held.reset(open(".", O_PATH | O_DIRECTORY));
        return directory.held.get() < 0 ? directory_failure(errno) : CellStatus::done();
    }
    directory.held.reset(AT_FDCWD);
    for (const char* rest = path; rest != name;) {
        platform::posix::PathPiece piece;
        rest = platform::posix::cut_path_piece(rest, name, piece);
        if (rest == nullptr) return system_failure(ENAMETOOLONG);
        directory.held.reset(openat(directory.held.get(), piece, O_PATH | O_DIRECTORY));
        if (directory.held.get() < 0) return directory_failure(errno);
    }
    return CellStatus::done();
}

// Opens the cell's directory; the default cell's is /tmp where /dev/shm is none.
CellStatus open_cell_directory(CellLocation& location, CellDirectory& directory) {
    CellStatus status = open_directory(location.path(), directory);
    if (refused_for(status, Refusal::missing_directory) && location.fall_back_to_tmp())
        status = open_directory(location.path(), directory);
    if (!status.ok()) return status;
    if (fstat(directory.held.get(), &directory.status) != 0) return system_failure(errno);
    if (directory.status.st_nlink == 0) return directory_failure(ENOENT);
    if (*directory.name == '\0') return refused(Refusal::not_regular_file);
    directory.user = location.user();
    directory.only_user_renames = only_user_renames(directory.status, directory.user);
    return CellStatus::done();
}

// Whether a file may serve as the cell: a regular file of at most one byte
// (a longer one is another file of the user's, named by mistake) that only
// its owner, this user, may write.
CellStatus check_cell(const struct stat& cell, uid_t user) {
    if (S_ISLNK(cell.st_mode)) return refused(Refusal::symbolic_link);
    if (!S_ISREG(cell.st_mode)) return refused(Refusal::not_regular_file);
    if (cell.st_uid != user) return refused(Refusal::owned_by_another_user);
    if ((cell.st_mode & (S_IWGRP | S_IWOTH)) != 0) return refused(Refusal::writable_by_others);
    // A hard link planted there would let a store overwrite its file's byte.
    if (cell.st_nlink > 1) return refused(Refusal::several_links);
    if (cell.st_size > largest_cell) return refused(Refusal::longer_than_one_byte);
    return CellStatus::done();
}

// File systems whose files are the kernel's interfaces rather than stored
// data: a byte written to one of them acts on the system (a file made in
// mqueue is a message queue).
bool is_kernel_file_system(const struct statfs& system) {
    constexpr uint32_t configfs_magic = 0x62656570, fusectl_magic = 0x65735543,
                       mqueue_magic = 0x19800202;  // not in <linux/magic.h>
    constexpr uint32_t kernel_file_systems[] = {
        PROC_SUPER_MAGIC,    SYSFS_MAGIC,   DEBUGFS_MAGIC,  TRACEFS_MAGIC,
        SECURITYFS_MAGIC,    SELINUX_MAGIC, SMACK_MAGIC,    CGROUP_SUPER_MAGIC,
        CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,  PSTOREFS_MAGIC, EFIVARFS_MAGIC,
        BINFMTFS_MAGIC,      mqueue_magic,  configfs_magic, fusectl_magic};
    for (const uint32_t kernel : kernel_file_systems)
        if (static_cast<uint32_t>(system.f_type) == kernel) return true;
    return false;
}

// Refuses what `descriptor` holds if it is on a kernel file system.
CellStatus check_file_system(int descriptor) {
    struct statfs system;
    if (fstatfs(descriptor, &system) != 0) return system_failure(errno);
    return is_kernel_file_system(system) ? refused(Refusal::kernel_file_system)
                                         : CellStatus::done();
}

bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

CellStatus look_failure(int error) {
    return error == ENOENT ? CellStatus::missing() : system_failure(error);
}

// What stands under the cell's name, seen without opening it, so that none
// of a device's or a kernel file's own code runs; where others may rename,
// held by an O_PATH descriptor so that the very file looked at can be opened.
struct NamedFile {
    struct stat status;
    Descriptor look;
};

// Looks at the file under the cell's name: missing() where there is none.
// A kernel file is refused as such (some report a page's size), whatever
// else it is; only a file on a device other than its directory's is asked
// for its file system through a descriptor of its own.
CellStatus look_at_name(const CellDirectory& directory, NamedFile& named) {
    const int held = directory.held.get();
    if (directory.only_user_renames) {
        if (fstatat(held, directory.name, &named.status, AT_SYMLINK_NOFOLLOW) != 0)
            return look_failure(errno);
        if (named.status.st_dev == directory.status.st_dev) return check_file_system(held);
    }
    named.look.reset(openat(held, directory.name, O_PATH | O_NOFOLLOW));
    if (named.look.get() < 0 || fstat(named.look.get(), &named.status) != 0)
        return look_failure(errno);
    return check_file_system(named.look.get());
}

// Whether /proc shows this process its descriptors.
bool proc_is_mounted(int descriptor) {
    struct stat link;
    return fstatat(AT_FDCWD, DescriptorPath(descriptor).get(), &link, AT_SYMLINK_NOFOLLOW) == 0;
}

CellStatus open_failure(int error) {
    if (error == ELOOP) return refused(Refusal::symbolic_link);
    if (error == EISDIR || error == ENXIO) return refused(Refusal::not_regular_file);
    return system_failure(error);
}

// Opens the existing cell that `named` looked at with `flags`, provided it
// may serve, into `cell`: by its name where only_user_renames, else through
// its /proc/self/fd entry, a link to it (so without O_NOFOLLOW), which costs
// a tenth of the program's start-up.
CellStatus open_existing_cell(const CellDirectory& directory, const NamedFile& named, int flags,
                              Descriptor& cell) {
    const CellStatus looked = check_cell(named.status, directory.user);
    if (!looked.ok()) return looked;
    cell.reset(directory.only_user_renames
                   ? openat(directory.held.get(), directory.name, flags | O_NOFOLLOW)
                   : open(DescriptorPath(named.look.get()).get(), flags));
    if (cell.get() < 0)
        return !directory.only_user_renames && errno == ENOENT
                   ? refused(Refusal::open_to_others_without_proc)
                   : open_failure(errno);
    // Checked again as opened: the name may now be another file's, or the file changed.
    struct stat opened;
    if (fstat(cell.get(), &opened) != 0) return system_failure(errno);
    if (!same_file(opened, named.status)) return refused(Refusal::replaced);
    return check_cell(opened, directory.user);
}

CellStatus write_value(int cell, unsigned char value) {
    const ssize_t written = pwrite(cell, &value, 1, 0);
    return written == 1 ? CellStatus::done() : system_failure(written < 0 ? errno : EIO);
}

// Gives a new cell exactly cell_mode (the umask may have taken bits off),
// then checks it as any cell. A file system without Unix modes refuses the
// mode (vfat with EPERM, a FUSE one without chmod with ENOSYS or
// EOPNOTSUPP): the cell keeps the mode it gives all its files, which the
// check judges.
CellStatus give_cell_mode(const CellDirectory& directory, int cell) {
    if (fchmod(cell, cell_mode) != 0 && errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        return system_failure(errno);
    struct stat made;
    if (fstat(cell, &made) != 0) return system_failure(errno);
    return check_cell(made, directory.user);
}

// How a new cell is made: as an unnamed file (O_TMPFILE), linked under the
// name from /proc once whole; or, where the file system has no unnamed
// files or /proc is not mounted, under the name, exclusively (O_EXCL, which
// follows no symbolic link either) and with cell_mode whatever the umask,
// so that a run killed before its fchmod leaves a cell the next can fill.
enum class NewCell { unnamed, named };

CellStatus open_new_cell(const CellDirectory& directory, Descriptor& cell, NewCell& way) {
    const int held = directory.held.get();
    const CellStatus status = check_file_system(held);
    if (!status.ok()) return status;
    way = proc_is_mounted(held) ? NewCell::unnamed : NewCell::named;
    if (way == NewCell::unnamed) {
        cell.reset(openat(held, ".", O_TMPFILE | O_WRONLY | open_flags, cell_mode));
        if (cell.get() >= 0) return CellStatus::done();
        if (errno != EOPNOTSUPP && errno != EISDIR) return directory_failure(errno);
        way = NewCell::named;
    } else if (!directory.only_user_renames) {
        return refused(Refusal::open_to_others_without_proc);  // never to be opened again
    }
    const mode_t umask_before = umask(0);
    cell.reset(openat(held, directory.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | open_flags,
                      cell_mode));
    const int error = errno;
    umask(umask_before);
    if (cell.get() >= 0) return CellStatus::done();
    return error == EEXIST ? refused(Refusal::kept_changing) : directory_failure(error);
}

// Whether the name still refers to the file that `cell` holds.
CellStatus still_named(const CellDirectory& directory, int cell) {
    struct stat made, named;
    if (fstat(cell, &made) != 0) return system_failure(errno);
    if (fstatat(directory.held.get(), directory.name, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? refused(Refusal::replaced) : system_failure(errno);
    return same_file(named, made) ? CellStatus::done() : refused(Refusal::replaced);
}

// Gives the written cell its name: an unnamed one is linked, which never
// replaces a file (kept_changing, tried again, where another run made the
// cell meanwhile). Where others may rename, a named one must still have it.
CellStatus publish_new_cell(const CellDirectory& directory, int cell, NewCell way) {
    if (way == NewCell::named)
        return directory.only_user_renames ? CellStatus::done() : still_named(directory, cell);
    if (linkat(AT_FDCWD, DescriptorPath(cell).get(), directory.held.get(), directory.name,
               AT_SYMLINK_FOLLOW) == 0)
        return CellStatus::done();
    return errno == EEXIST ? refused(Refusal::kept_changing) : system_failure(errno);
}

// Makes a new cell holding `value` into `cell`: opened, given its mode,
// written, then named. One that fails is not left under the name: a named
// one is removed while the name still refers to it. Only a run killed
// before a named cell's byte leaves an empty cell, which reads as 0.
CellStatus make_new_cell(const CellDirectory& directory, unsigned char value, Descriptor& cell) {
    NewCell way = NewCell::unnamed;
    CellStatus status = open_new_cell(directory, cell, way);
    if (!status.ok()) return status;
    status = give_cell_mode(directory, cell.get());
    if (status.ok()) status = write_value(cell.get(), value);
    if (status.ok()) status = publish_new_cell(directory, cell.get(), way);
    if (!status.ok() && way == NewCell::named && still_named(directory, cell.get()).ok())
        unlinkat(directory.held.get(), directory.name, 0);
    return status;
}

// One try at storing `value`, into the cell under the name or into a new
// one, which `cell` then holds.
CellStatus try_store(CellLocation& location, unsigned char value, Descriptor& cell) {
    CellDirectory directory;
    NamedFile named;
    CellStatus status = open_cell_directory(location, directory);
    if (status.ok()) status = look_at_name(directory, named);
    if (status.kind == CellStatus::Kind::missing) return make_new_cell(directory, value, cell);
    if (status.ok()) status = open_existing_cell(directory, named, O_WRONLY | open_flags, cell);
    return status.ok() ? write_value(cell.get(), value) : status;
}

// Closes the cell: false, with errno, where the file system reports an
// error of the write (NFS, a FUSE flush). EINTR is none: the descriptor is
// closed and the byte written; only a flush was cut short (musl's close
// says 0 for it too, glibc's does not).
bool close_cell(Descriptor& cell) { return close(cell.release()) == 0 || errno == EINTR; }

// One byte written in place at offset 0, never truncated, so that a reader
// running at the same time sees either the old byte or the new one. Its
// descriptors are closed when it returns, so that a refusal told then
// cannot reach the cell through one that took the number 1 or 2.
CellStatus store(CellLocation& location, unsigned char value) {
    Descriptor cell;
    CellStatus status;
    int tries = make_attempts;
    do status = try_store(location, value, cell);
    while (refused_for(status, Refusal::kept_changing) && --tries != 0);
    // A close that fails after the write leaves the store in doubt.
    if (status.ok() && !close_cell(cell))
        status = CellStatus::in_doubt(static_cast<unsigned long>(errno));
    return status;
}

// A cell that does not exist yet is missing; nothing is made. Its
// descriptors are closed when it returns, as in store.
CellStatus read(CellLocation& location, unsigned char& value) {
    CellDirectory directory;
    NamedFile named;
    Descriptor cell;
    value = 0;
    CellStatus status = open_cell_directory(location, directory);
    if (status.ok()) status = look_at_name(directory, named);
    if (status.ok()) status = open_existing_cell(directory, named, O_RDONLY | open_flags, cell);
    if (status.ok() && pread(cell.get(), &value, 1, 0) < 0) status = system_failure(errno);
    if (status.ok() && !close_cell(cell)) status = system_failure(errno);
    return status;
}

}  // namespace

void platform::posix::read_cell_setting_from(CellSetting source) { cell_setting = source; }

CellStatus platform::store_cell(unsigned char value) {
    CellLocation location;
    const CellStatus status = store(location, value);
    return status.ok() ? status : location.tell(status);
}

CellStatus platform::read_cell(unsigned char& value) {
    CellLocation location;
    const CellStatus status = read(location, value);
    return status.ok() || status.kind == CellStatus::Kind::missing ? status : location.tell(status);
}
