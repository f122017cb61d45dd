// How a store into or a read of the value cell ended.
#ifndef SETBYTE_PLATFORM_CELL_STATUS_H
#define SETBYTE_PLATFORM_CELL_STATUS_H

namespace platform {

// Why a value cell is not used. The words for each are in refusal.cpp.
enum class Refusal : unsigned char {
    none,
    symbolic_link,
    not_regular_file,
    owned_by_another_user,
    writable_by_others,
    several_links,
    longer_than_one_byte,
    missing_directory,
    kernel_file_system,
    saved_to_disk,
    replaced,                     // another file was put under the name as it was opened
    open_to_others_without_proc,  // no /proc to open the very file looked at
    kept_changing,                // others made and removed it at every try
    system_error,                 // in the system's own words, for the code in CellStatus
    system_error_after_write,     // the same, when the new value may have been stored
};

struct CellStatus {
    enum class Kind : unsigned char {
        done,     // stored, or read
        missing,  // nothing to read: the cell was never written
        refused,  // not used, for `reason`; the user has been told why
    };

    Kind kind;
    Refusal reason;
    // For the two system errors: errno on POSIX, the error code on Windows.
    unsigned long system_error;

    static constexpr CellStatus done() { return {Kind::done, Refusal::none, 0}; }
    static constexpr CellStatus missing() { return {Kind::missing, Refusal::none, 0}; }
    static constexpr CellStatus refused(Refusal reason) { return {Kind::refused, reason, 0}; }
    static constexpr CellStatus refused_by_system(unsigned long error) {
        return {Kind::refused, Refusal::system_error, error};
    }
    // The system failed after the new value was written, when it may have
    // been stored or not.
    static constexpr CellStatus in_doubt(unsigned long error) {
        return {Kind::refused, Refusal::system_error_after_write, error};
    }

    constexpr bool ok() const { return kind == Kind::done; }
    constexpr bool is_system_error() const {
        return reason == Refusal::system_error || reason == Refusal::system_error_after_write;
    }
};

}  // namespace platform

#endif
