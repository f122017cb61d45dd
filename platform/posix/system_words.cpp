// The system's words for an error, the same whatever the C library: the
// programs are linked with musl and the shell builtins with the shell's
// glibc, whose words differ for many errors. So every error that Linux
// defines has words of its own here, glibc's, which most users see; any
// other number is shown as "error N", never in a C library's words. The
// numbers are the processor's own (<asm/errno.h>): some number theirs
// differently, and a few have errors of their own.
#include <errno.h>
#include <string.h>

#include "decimal.h"
#include "refusal.h"

namespace {

using platform::literal;
using platform::Text;

// Looks the number up in a fixed table and returns words that live as long as the program, so a
// caller may keep them without a buffer. A number with no entry gives a Text whose bytes are
// nullptr, which is what system_error_words tests for. The parameter is unsigned long, so a
// negative int passed in becomes a huge number that matches no entry. The words carry no full stop
// or newline: compose_refusal puts them in the middle of a line and may add more after them.
Text linux_error_words(unsigned long error) {
    // EDEADLOCK is another name of EDEADLK, except on powerpc (and mips,
    // sparc), where it is an error of its own.
    if (EDEADLOCK != EDEADLK && error == EDEADLOCK) return literal("File locking deadlock error");
    // EDEADLOCK has no case below because two labels of equal value do not compile, and on most
    // processors it equals EDEADLK. On x86 both are 35, so the test above is false and 35 reaches
    // case EDEADLK; on powerpc EDEADLOCK is 58 and has already returned. The same rule guards the
    // whole table: a second name for a listed number stops the build instead of hiding an entry.
    switch (error) {
        // Labels must be the names from errno.h, not numbers, since the value can change with the
        // processor: EDEADLK is 35 on x86 but 45 on mips. Keep new words short, too.
        // compose_refusal keeps 256 bytes after the cell's name for the reason and the hint
        // together, and LineWriter silently drops what runs past the end of the line.
        case EPERM: return literal("Operation not permitted");
        case ENOENT: return literal("No such file or directory");
        case ESRCH: return literal("No such process");
        case EINTR: return literal("Interrupted system call");
        case EIO: return literal("Input/output error");
        case ENXIO: return literal("No such device or address");
        case E2BIG: return literal("Argument list too long");
        case ENOEXEC: return literal("Exec format error");
        case EBADF: return literal("Bad file descriptor");
        case ECHILD: return literal("No child processes");
        // EWOULDBLOCK is the same number on Linux, so it gets these words as well and cannot have
        // a case of its own.
        case EAGAIN: return literal("Resource temporarily unavailable");
        case ENOMEM: return literal("Cannot allocate memory");
        case EACCES: return literal("Permission denied");
        case EFAULT: return literal("Bad address");
        case ENOTBLK: return literal("Block device required");
        case EBUSY: return literal("Device or resource busy");
        case EEXIST: return literal("File exists");
        case EXDEV: return literal("Invalid cross-device link");
        case ENODEV: return literal("No such device");
        case ENOTDIR: return literal("Not a directory");
        case EISDIR: return literal("Is a directory");
        case EINVAL: return literal("Invalid argument");
        case ENFILE: return literal("Too many open files in system");
        case EMFILE: return literal("Too many open files");
        case ENOTTY: return literal("Inappropriate ioctl for device");
        case ETXTBSY: return literal("Text file busy");
        // A write past the file size limit can return this error because entry.cpp blocks SIGXFSZ
        // and the shell builtin ignores it; under the signal's default action the process would
        // end before any words were looked up.
        case EFBIG: return literal("File too large");
        case ENOSPC: return literal("No space left on device");
        case ESPIPE: return literal("Illegal seek");
        case EROFS: return literal("Read-only file system");
        case EMLINK: return literal("Too many links");
        case EPIPE: return literal("Broken pipe");
        case EDOM: return literal("Numerical argument out of domain");
        case ERANGE: return literal("Numerical result out of range");
        case EDEADLK: return literal("Resource deadlock avoided");
        case ENAMETOOLONG: return literal("File name too long");
        case ENOLCK: return literal("No locks available");
        case ENOSYS: return literal("Function not implemented");
        case ENOTEMPTY: return literal("Directory not empty");
        case ELOOP: return literal("Too many levels of symbolic links");
        case ENOMSG: return literal("No message of desired type");
        case EIDRM: return literal("Identifier removed");
        case ECHRNG: return literal("Channel number out of range");
        case EL2NSYNC: return literal("Level 2 not synchronized");
        case EL3HLT: return literal("Level 3 halted");
        case EL3RST: return literal("Level 3 reset");
        case ELNRNG: return literal("Link number out of range");
        case EUNATCH: return literal("Protocol driver not attached");
        case ENOCSI: return literal("No CSI structure available");
        case EL2HLT: return literal("Level 2 halted");
        case EBADE: return literal("Invalid exchange");
        case EBADR: return literal("Invalid request descriptor");
        case EXFULL: return literal("Exchange full");
        case ENOANO: return literal("No anode");
        case EBADRQC: return literal("Invalid request code");
        case EBADSLT: return literal("Invalid slot");
        case EBFONT: return literal("Bad font file format");
        case ENOSTR: return literal("Device not a stream");
        case ENODATA: return literal("No data available");
        case ETIME: return literal("Timer expired");
        case ENOSR: return literal("Out of streams resources");
        case ENONET: return literal("Machine is not on the network");
        case ENOPKG: return literal("Package not installed");
        case EREMOTE: return literal("Object is remote");
        case ENOLINK: return literal("Link has been severed");
        case EADV: return literal("Advertise error");
        case ESRMNT: return literal("Srmount error");
        case ECOMM: return literal("Communication error on send");
        case EPROTO: return literal("Protocol error");
        case EMULTIHOP: return literal("Multihop attempted");
        case EDOTDOT: return literal("RFS specific error");
        case EBADMSG: return literal("Bad message");
        case EOVERFLOW: return literal("Value too large for defined data type");
        case ENOTUNIQ: return literal("Name not unique on network");
        case EBADFD: return literal("File descriptor in bad state");
        case EREMCHG: return literal("Remote address changed");
        case ELIBACC: return literal("Can not access a needed shared library");
        case ELIBBAD: return literal("Accessing a corrupted shared library");
        case ELIBSCN: return literal(".lib section in a.out corrupted");
        case ELIBMAX: return literal("Attempting to link in too many shared libraries");
        case ELIBEXEC: return literal("Cannot exec a shared library directly");
        case EILSEQ: return literal("Invalid or incomplete multibyte or wide character");
        case ERESTART: return literal("Interrupted system call should be restarted");
        case ESTRPIPE: return literal("Streams pipe error");
        case EUSERS: return literal("Too many users");
        case ENOTSOCK: return literal("Socket operation on non-socket");
        case EDESTADDRREQ: return literal("Destination address required");
        case EMSGSIZE: return literal("Message too long");
        case EPROTOTYPE: return literal("Protocol wrong type for socket");
        case ENOPROTOOPT: return literal("Protocol not available");
        case EPROTONOSUPPORT: return literal("Protocol not supported");
        case ESOCKTNOSUPPORT: return literal("Socket type not supported");
        // ENOTSUP shares this number on the common Linux processors, so a separate case for it
        // would be a duplicate label there.
        case EOPNOTSUPP: return literal("Operation not supported");
        case EPFNOSUPPORT: return literal("Protocol family not supported");
        case EAFNOSUPPORT: return literal("Address family not supported by protocol");
        case EADDRINUSE: return literal("Address already in use");
        case EADDRNOTAVAIL: return literal("Cannot assign requested address");
        case ENETDOWN: return literal("Network is down");
        case ENETUNREACH: return literal("Network is unreachable");
        case ENETRESET: return literal("Network dropped connection on reset");
        case ECONNABORTED: return literal("Software caused connection abort");
        case ECONNRESET: return literal("Connection reset by peer");
        case ENOBUFS: return literal("No buffer space available");
        case EISCONN: return literal("Transport endpoint is already connected");
        case ENOTCONN: return literal("Transport endpoint is not connected");
        case ESHUTDOWN: return literal("Cannot send after transport endpoint shutdown");
        case ETOOMANYREFS: return literal("Too many references: cannot splice");
        case ETIMEDOUT: return literal("Connection timed out");
        case ECONNREFUSED: return literal("Connection refused");
        case EHOSTDOWN: return literal("Host is down");
        case EHOSTUNREACH: return literal("No route to host");
        case EALREADY: return literal("Operation already in progress");
        case EINPROGRESS: return literal("Operation now in progress");
        case ESTALE: return literal("Stale file handle");
        case EUCLEAN: return literal("Structure needs cleaning");
        case ENOTNAM: return literal("Not a XENIX named type file");
        case ENAVAIL: return literal("No XENIX semaphores available");
        case EISNAM: return literal("Is a named type file");
        case EREMOTEIO: return literal("Remote I/O error");
        case EDQUOT: return literal("Disk quota exceeded");
        case ENOMEDIUM: return literal("No medium found");
        case EMEDIUMTYPE: return literal("Wrong medium type");
        case ECANCELED: return literal("Operation canceled");
        case ENOKEY: return literal("Required key not available");
        case EKEYEXPIRED: return literal("Key has expired");
        case EKEYREVOKED: return literal("Key has been revoked");
        case EKEYREJECTED: return literal("Key was rejected by service");
        case EOWNERDEAD: return literal("Owner died");
        case ENOTRECOVERABLE: return literal("State not recoverable");
        case ERFKILL: return literal("Operation not possible due to RF-kill");
        case EHWPOISON: return literal("Memory page has hardware error");
        // The mark for "no words here" is the null pointer, not the zero length. Zero ends up here
        // too, as no error has that number.
        default: return Text{nullptr, 0};
    }
}

// "error N", written into `buffer`.
Text numbered_error(unsigned long error, char (&buffer)[256]) {
    // stpcpy returns the address of the NUL it wrote, so put_decimal starts on that NUL and the
    // digits follow the blank directly. For 4095 the prefix fills bytes 0 to 5, the digits bytes 6
    // to 9, and the new NUL is byte 10. The need is at most 6 + decimal_size bytes, which is 31
    // with an 8-byte unsigned long, well within the 256.
    const char* const end = platform::posix::put_decimal(stpcpy(buffer, "error "), error);
    // The length leaves out the NUL: 10 for "error 4095". The result points into the caller's
    // array and copies nothing.
    return Text{buffer, static_cast<unsigned>(end - buffer)};
}

}  // namespace

// The result points either to constant words or into `buffer`, and the caller is not told which,
// so `buffer` must outlive every use of it. tell_refusal does this by keeping its array until the
// line has been written. Taking the array by reference makes the compiler reject one of any other
// size.
platform::Text platform::system_error_words(unsigned long error, char (&buffer)[256]) {
    // The number comes only from the argument; errno is not read, so calls made since the failure
    // cannot change the answer.
    const Text words = linux_error_words(error);
    // `buffer` is written only when the table has no entry: ENOENT gives "No such file or
    // directory" and leaves it untouched, while 0 gives "error 0" built inside it. Its contents
    // should therefore be read only through the returned Text.
    return words.bytes != nullptr ? words : numbered_error(error, buffer);
}
