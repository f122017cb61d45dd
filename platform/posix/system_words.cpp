// The system's words for the errors that a value cell can meet, the same
// whatever the C library: the programs are linked with musl and the shell
// builtins with the shell's glibc, whose words differ for some of them.
// The words are glibc's, which most users see; other errors get the C
// library's own.
#include <errno.h>
#include <string.h>

#include "refusal.h"

namespace {

platform::Text cell_error_words(int error) {
    using platform::literal;
    switch (error) {
        case EPERM: return literal("Operation not permitted");
        case ENOENT: return literal("No such file or directory");
        case EINTR: return literal("Interrupted system call");
        case EIO: return literal("Input/output error");
        case ENXIO: return literal("No such device or address");
        case EBADF: return literal("Bad file descriptor");
        case EAGAIN: return literal("Resource temporarily unavailable");
        case ENOMEM: return literal("Cannot allocate memory");
        case EACCES: return literal("Permission denied");
        case EFAULT: return literal("Bad address");
        case EBUSY: return literal("Device or resource busy");
        case EEXIST: return literal("File exists");
        case EXDEV: return literal("Invalid cross-device link");
        case ENODEV: return literal("No such device");
        case ENOTDIR: return literal("Not a directory");
        case EISDIR: return literal("Is a directory");
        case EINVAL: return literal("Invalid argument");
        case ENFILE: return literal("Too many open files in system");
        case EMFILE: return literal("Too many open files");
        case ETXTBSY: return literal("Text file busy");
        case EFBIG: return literal("File too large");
        case ENOSPC: return literal("No space left on device");
        case EROFS: return literal("Read-only file system");
        case EMLINK: return literal("Too many links");
        case EPIPE: return literal("Broken pipe");
        case ENAMETOOLONG: return literal("File name too long");
        case ENOLCK: return literal("No locks available");
        case ENOSYS: return literal("Function not implemented");
        case ELOOP: return literal("Too many levels of symbolic links");
        case EOVERFLOW: return literal("Value too large for defined data type");
        case EOPNOTSUPP: return literal("Operation not supported");
        case ENOTCONN: return literal("Transport endpoint is not connected");  // FUSE
        case ETIMEDOUT: return literal("Connection timed out");                // NFS
        case ESTALE: return literal("Stale file handle");
        case EUCLEAN: return literal("Structure needs cleaning");  // a damaged file system
        case EDQUOT: return literal("Disk quota exceeded");
        case ENOMEDIUM: return literal("No medium found");
        case ECANCELED: return literal("Operation canceled");
        case ENOKEY: return literal("Required key not available");  // an encrypted folder
        case EREMOTEIO: return literal("Remote I/O error");
        default: return platform::Text{nullptr, 0};
    }
}

}  // namespace

platform::Text platform::system_error_words(unsigned long error, char (&)[256]) {
    const int number = static_cast<int>(error);
    const Text words = cell_error_words(number);
    if (words.bytes != nullptr) return words;
    const char* library_words = strerror(number);
    return Text{library_words, static_cast<unsigned>(strlen(library_words))};
}
