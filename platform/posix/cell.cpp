// The value cell on POSIX systems: a regular file of 0 or 1 bytes, by
// default in memory-backed /dev/shm, so that it lasts until the system
// restarts.
//
// The cell lives in a directory that everyone may write, so it is treated as
// hostile. Its directory is held open, so that every step finds the name in
// that same directory. Whatever stands under the name is looked at without
// being opened, and only the very file looked at is then opened: by its name
// where nobody but this user and root may put another file under it, else
// through /proc. So a device or a FIFO is never opened, whatever is put
// under the name meanwhile. It must be a cell of this user's alone, outside
// the kernel's own file systems, before a byte of it is read or written. A
// new cell is made whole (its byte written, its mode set) before it is put
// under the name, by an operation that never replaces what another run put
// there.
//
// Nothing here changes the process: a failed write is reported like any
// other failure, whatever the signal dispositions, and every descriptor is
// closed on every path.
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include "cell_setting.h"
#include "platform.h"
#include "refusal.h"

namespace {

using platform::CellStatus;
using platform::Refusal;

// No O_CLOEXEC on any descriptor here: each is closed before the program or
// the bash builtin returns, and nothing runs another program meanwhile (the
// programs exec nothing; bash cannot fork while a builtin runs). Asking for
// it would cost a system call more, which musl adds after the open.
constexpr int open_flags = O_NONBLOCK | O_NOCTTY;
constexpr mode_t cell_mode = 0600;
constexpr off_t largest_cell = 1;

CellStatus system_failure(int error) {
    return CellStatus::refused_by_system(static_cast<unsigned long>(error));
}

// Writes the decimal digits of `number` at `end`; returns the end of them.
char* put_decimal(char* end, unsigned long number) {
    char digits[3 * sizeof number];
    unsigned count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count != 0) *end++ = digits[--count];
    *end = '\0';
    return end;
}

class CellLocation {
public:
    // The file that SETBYTE_CELL names, else setbyte-UID in /dev/shm, or in
    // /tmp where /dev/shm is not a directory (fall_back_to_tmp).
    CellLocation() : user_(geteuid()) {
        const char* chosen = posix::cell_setting();
        if (chosen != nullptr && *chosen != '\0') {
            path_ = chosen;
            return;
        }
        compose_default_path("/dev/shm/setbyte-");
        path_ = default_path_;
    }

    // path_ may point into the object itself.
    CellLocation(const CellLocation&) = delete;
    CellLocation& operator=(const CellLocation&) = delete;

    // Moves the default cell to /tmp, once /dev/shm is found not to be a
    // directory. Tells whether it moved.
    bool fall_back_to_tmp() {
        if (path_ != default_path_ || in_tmp_) return false;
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
        put_decimal(stpcpy(default_path_, prefix), user_);
    }

    uid_t user_;
    const char* path_;
    bool in_tmp_ = false;
    char default_path_[sizeof "/dev/shm/setbyte-" + 3 * sizeof(uid_t)];
};

// A descriptor that is closed when it goes out of scope; for those whose
// close has nothing to report.
class Descriptor {
public:
    explicit Descriptor(int number = -1) : number_(number) {}
    ~Descriptor() {
        if (number_ >= 0) close(number_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    void reset(int number) {
        if (number_ >= 0) close(number_);
        number_ = number;
    }
    int get() const { return number_; }
    // Hands the descriptor over to the caller, who closes it.
    int release() {
        const int number = number_;
        number_ = -1;
        return number;
    }

private:
    int number_;
};

// The /proc/self/fd entry of a descriptor: a link to the very file it
// holds, which opening follows even when the file's name has changed.
class DescriptorPath {
public:
    explicit DescriptorPath(int descriptor) {
        put_decimal(stpcpy(path_, "/proc/self/fd/"), static_cast<unsigned long>(descriptor));
    }
    const char* get() const { return path_; }

private:
    char path_[sizeof "/proc/self/fd/" + 3 * sizeof(int)];
};

// Opens the directory that holds `path` (O_PATH), with `name` left at the
// last component. Its path is opened in pieces of whole components that fit
// a small buffer, usually in one piece; each resolves as in the whole path.
// Returns the descriptor, or -1 with errno set.
int open_directory(const char* path, const char*& name) {
    const char* const last_slash = strrchr(path, '/');
    if (last_slash == nullptr) {
        name = path;
        return open(".", O_PATH | O_DIRECTORY);
    }
    name = last_slash + 1;
    Descriptor directory;
    for (const char* rest = path; rest != name;) {
        char piece[256];
        const char* cut = name;
        if (static_cast<size_t>(name - rest) >= sizeof piece) {
            cut = rest + sizeof piece - 1;
            while (cut != rest && cut[-1] != '/') --cut;
            if (cut == rest) {
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        memcpy(piece, rest, static_cast<size_t>(cut - rest));
        piece[cut - rest] = '\0';
        const int from = rest == path ? AT_FDCWD : directory.get();
        directory.reset(openat(from, piece, O_PATH | O_DIRECTORY));
        if (directory.get() < 0) return -1;
        rest = cut;
    }
    return directory.release();
}

// Whether only this user and root may change which file a name in the
// directory refers to: the directory is theirs, and closed to others or
// sticky.
bool only_user_may_rename_in(const struct stat& directory, uid_t user) {
    const bool owner_trusted = directory.st_uid == user || directory.st_uid == 0;
    const bool others_may_write = (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return owner_trusted && (!others_may_write || (directory.st_mode & S_ISVTX) != 0);
}

// The directory that holds the cell, held open.
struct CellDirectory {
    Descriptor held;
    const char* name;  // the cell's name in it
    struct stat status;
    bool names_stay;  // only this user and root may change its names
};

// Opens the cell's directory. Returns 0 or an errno: ENOENT also for a
// directory that was removed while it is still the working directory. The
// default cell moves to /tmp when /dev/shm is not a directory.
int open_cell_directory(CellLocation& location, CellDirectory& directory) {
    directory.held.reset(open_directory(location.path(), directory.name));
    if (directory.held.get() < 0 && (errno == ENOENT || errno == ENOTDIR) &&
        location.fall_back_to_tmp())
        directory.held.reset(open_directory(location.path(), directory.name));
    if (directory.held.get() < 0 || fstat(directory.held.get(), &directory.status) != 0)
        return errno;
    directory.names_stay = only_user_may_rename_in(directory.status, location.user());
    return directory.status.st_nlink == 0 ? ENOENT : 0;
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
// data: a byte written to one of them acts on the system (a file made in
// mqueue is a message queue).
bool is_kernel_file_system(const struct statfs& system) {
    constexpr uint32_t configfs_magic = 0x62656570;
    constexpr uint32_t fusectl_magic = 0x65735543;
    constexpr uint32_t mqueue_magic = 0x19800202;  // not in <linux/magic.h>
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
        case mqueue_magic:
        case configfs_magic:
        case fusectl_magic: return true;
        default: return false;
    }
}

// Refuses the file or directory `descriptor` holds if it is on a kernel file
// system. Returns 0 or an errno.
int check_file_system(int descriptor, CellStatus& verdict) {
    struct statfs system;
    if (fstatfs(descriptor, &system) != 0) return errno;
    if (is_kernel_file_system(system)) verdict = CellStatus::refused(Refusal::kernel_file_system);
    return 0;
}

CellStatus open_failure(int error) {
    switch (error) {
        case ELOOP: return CellStatus::refused(Refusal::symbolic_link);
        case EISDIR:
        case ENXIO: return CellStatus::refused(Refusal::not_regular_file);
        default: return system_failure(error);
    }
}

bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// What stands under the cell's name, seen without opening it: none of a
// device's or a kernel file's own code runs.
struct NamedFile {
    struct stat status;
    // Where others may change the name: an O_PATH descriptor, which opens
    // nothing, held so that the very file looked at can be opened.
    Descriptor look;
};

// Looks at the file under the cell's name. A kernel file is refused for that
// reason (the files of some report a size of a page), whatever else it is.
// A file on its directory's device is on the directory's file system; only
// one mounted on its own is asked through a descriptor of its own. Returns
// 0 with `named` filled, or an errno.
int look_at_name(const CellDirectory& directory, NamedFile& named, CellStatus& verdict) {
    const int held = directory.held.get();
    if (directory.names_stay) {
        if (fstatat(held, directory.name, &named.status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (named.status.st_dev == directory.status.st_dev) return check_file_system(held, verdict);
    }
    named.look.reset(openat(held, directory.name, O_PATH | O_NOFOLLOW));
    if (named.look.get() < 0 || fstat(named.look.get(), &named.status) != 0) return errno;
    return check_file_system(named.look.get(), verdict);
}

enum class Use { reading, writing };

// Opens the very file that `named` looked at. Where only this user and root
// may change the name, the name still refers to it; elsewhere the file is
// opened through its /proc/self/fd entry, a link to that file (so without
// O_NOFOLLOW), which costs a tenth of the program's start-up. Without
// /proc, such a cell is refused. Returns the descriptor, or -1 with errno
// set.
int reopen(const CellDirectory& directory, const NamedFile& named, Use use, CellStatus& verdict) {
    const int flags = (use == Use::writing ? O_WRONLY : O_RDONLY) | open_flags;
    if (directory.names_stay)
        return openat(directory.held.get(), directory.name, flags | O_NOFOLLOW);
    const int descriptor = open(DescriptorPath(named.look.get()).get(), flags);
    if (descriptor < 0 && errno == ENOENT)
        verdict = CellStatus::refused(Refusal::open_to_others_without_proc);
    return descriptor;
}

// The cell as this run holds it open.
struct OpenCell {
    int descriptor = -1;
    bool holds_value = false;  // a new cell, made with the value already in it
};

// Opens the existing cell that `named` looked at, provided it may serve.
CellStatus open_existing_cell(const CellDirectory& directory, const NamedFile& named, Use use,
                              uid_t user, OpenCell& cell) {
    CellStatus verdict = check_cell(named.status, user);
    if (!verdict.ok()) return verdict;
    Descriptor opened(reopen(directory, named, use, verdict));
    if (opened.get() < 0) return verdict.ok() ? open_failure(errno) : verdict;
    // Checked again as it is now open: the name may have been given to
    // another file, and the file may have changed.
    struct stat status;
    if (fstat(opened.get(), &status) != 0) return system_failure(errno);
    if (!same_file(status, named.status)) return CellStatus::refused(Refusal::replaced);
    verdict = check_cell(status, user);
    if (verdict.ok()) cell.descriptor = opened.release();
    return verdict;
}

// Gives a new cell its byte and exactly cell_mode (the umask may have taken
// bits off), then checks it as any cell. A file system without Unix modes
// (vfat) refuses the mode with EPERM: the cell keeps the mode that file
// system gives all its files, which the check then judges.
CellStatus fill_new_cell(int descriptor, unsigned char value, uid_t user) {
    const ssize_t written = pwrite(descriptor, &value, 1, 0);
    if (written != 1) return system_failure(written < 0 ? errno : EIO);
    if (fchmod(descriptor, cell_mode) != 0 && errno != EPERM) return system_failure(errno);
    struct stat status;
    if (fstat(descriptor, &status) != 0) return system_failure(errno);
    return check_cell(status, user);
}

// Renames `from` to `to` in `directory` unless `to` exists (EEXIST). Where
// the file system cannot rename so (EINVAL), `from` is linked as `to`,
// which never replaces either, and then removed. Returns 0 or an errno.
int rename_without_replacing(int directory, const char* from, const char* to) {
    constexpr unsigned rename_noreplace = 1;  // renameat2's, which musl does not wrap
    if (syscall(SYS_renameat2, directory, from, directory, to, rename_noreplace) == 0) return 0;
    if (errno != EINVAL) return errno;
    if (linkat(directory, from, directory, to, 0) != 0) return errno;
    unlinkat(directory, from, 0);
    return 0;
}

// A name for a new cell until it is put under the cell's own: the process
// and the clock make it one that no other run uses at the same time.
class TemporaryName {
public:
    TemporaryName() {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        char* end = put_decimal(stpcpy(name_, ".setbyte-"), static_cast<unsigned long>(getpid()));
        put_decimal(stpcpy(end, "-"), static_cast<unsigned long>(now.tv_nsec));
    }
    const char* get() const { return name_; }

private:
    char name_[sizeof ".setbyte--" + 6 * sizeof(long)];
};

// Where the file system has no unnamed files (O_TMPFILE): the new cell is
// made whole under a temporary name, which is then renamed.
int make_named_cell(int directory, const char* name, unsigned char value, uid_t user,
                    CellStatus& verdict, OpenCell& cell) {
    const TemporaryName temporary;
    Descriptor made(
        openat(directory, temporary.get(), O_WRONLY | O_CREAT | O_EXCL | open_flags, cell_mode));
    if (made.get() < 0) return errno;
    verdict = fill_new_cell(made.get(), value, user);
    const int error = verdict.ok() ? rename_without_replacing(directory, temporary.get(), name) : 0;
    if (!verdict.ok() || error != 0) {
        unlinkat(directory, temporary.get(), 0);
        return error;
    }
    cell = {made.release(), true};
    return 0;
}

// Makes a new cell holding `value` under `name` in `directory`, whole or not
// at all: it is written and given its mode as an unnamed file (O_TMPFILE) of
// the directory, then linked under the name, which never replaces a file. A
// run that fails or is killed leaves nothing. Returns 0 or an errno
// (EEXIST: another run made the cell meanwhile), with `verdict` telling
// why the cell is refused.
int make_new_cell(int directory, const char* name, unsigned char value, uid_t user,
                  CellStatus& verdict, OpenCell& cell) {
    const int error = check_file_system(directory, verdict);
    if (error != 0 || !verdict.ok()) return error;
    Descriptor made(openat(directory, ".", O_TMPFILE | O_WRONLY | open_flags, cell_mode));
    if (made.get() < 0 && errno != EOPNOTSUPP && errno != EISDIR) return errno;
    if (made.get() < 0) return make_named_cell(directory, name, value, user, verdict, cell);
    verdict = fill_new_cell(made.get(), value, user);
    if (!verdict.ok()) return 0;
    if (linkat(AT_FDCWD, DescriptorPath(made.get()).get(), directory, name, AT_SYMLINK_FOLLOW) != 0)
        // Without /proc to link from, through a temporary name.
        return errno == ENOENT ? make_named_cell(directory, name, value, user, verdict, cell)
                               : errno;
    cell = {made.release(), true};
    return 0;
}

// How the open ended after its tries: `error` from the folder or the last
// try to make a new cell (0: made), `verdict` a refusal by either.
CellStatus status_after_tries(int error, CellStatus verdict) {
    if (!verdict.ok()) return verdict;
    switch (error) {
        case 0: return CellStatus::done();
        case EEXIST: return CellStatus::refused(Refusal::kept_changing);
        case ENOENT:
        case ENOTDIR: return CellStatus::refused(Refusal::missing_directory);
        default: return system_failure(error);
    }
}

// Tries made when other runs make and remove the cell between this run's
// look at its name and the link of its own new cell.
constexpr int make_attempts = 3;

// Opens the cell for `use`: looks at its name, then opens the existing cell
// and makes sure it is the file looked at, or makes a new one whole, holding
// `value` already. On success `cell` holds it open; otherwise nothing is
// held.
CellStatus open_cell(CellLocation& location, Use use, unsigned char value, OpenCell& cell) {
    int tries = make_attempts;
    int error;
    CellStatus verdict = CellStatus::done();
    do {
        CellDirectory directory;
        error = open_cell_directory(location, directory);
        if (error != 0) break;
        if (*directory.name == '\0') return CellStatus::refused(Refusal::not_regular_file);
        NamedFile named;
        error = look_at_name(directory, named, verdict);
        if (!verdict.ok()) return verdict;
        if (error == 0) return open_existing_cell(directory, named, use, location.user(), cell);
        if (error != ENOENT) return system_failure(error);
        if (use == Use::reading) return CellStatus::missing();
        error = make_new_cell(directory.held.get(), directory.name, value, location.user(), verdict,
                              cell);
    } while (--tries && error == EEXIST);
    return status_after_tries(error, verdict);
}

// Closes the cell; `status` is how its use went, and becomes a failure if
// the close fails.
CellStatus close_cell(int descriptor, CellStatus status) {
    if (close(descriptor) != 0 && status.ok()) return system_failure(errno);
    return status;
}

}  // namespace

// One byte written in place at offset 0, never truncated, so that a reader
// running at the same time sees either the old byte or the new one.
CellStatus platform::store_cell(unsigned char value) {
    CellLocation location;
    OpenCell cell;
    CellStatus status = open_cell(location, Use::writing, value, cell);
    if (!status.ok()) return location.refuse(status);
    if (!cell.holds_value) {
        const ssize_t written = pwrite(cell.descriptor, &value, 1, 0);
        if (written != 1) status = system_failure(written < 0 ? errno : EIO);
    }
    // A close that fails after the write leaves the store in doubt.
    if (close(cell.descriptor) != 0 && status.ok())
        status = CellStatus::in_doubt(static_cast<unsigned long>(errno));
    return status.ok() ? status : location.refuse(status);
}

// A cell that does not exist yet is missing; an empty one reads as 0.
CellStatus platform::read_cell(unsigned char& value) {
    CellLocation location;
    OpenCell cell;
    value = 0;
    CellStatus status = open_cell(location, Use::reading, 0, cell);
    if (status.kind == CellStatus::Kind::missing) return status;
    if (!status.ok()) return location.refuse(status);
    if (pread(cell.descriptor, &value, 1, 0) < 0) status = system_failure(errno);
    status = close_cell(cell.descriptor, status);
    return status.ok() ? status : location.refuse(status);
}
