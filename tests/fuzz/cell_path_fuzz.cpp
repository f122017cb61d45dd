// How the cell's path is split into its directory's pieces and its name,
// against a model of the rules (the name follows the last slash; each piece
// is whole components that fit the piece, which together make the
// directory, at most the slashes between them left out; a component too
// long for the system is refused) and against the kernel's own lookup of
// the directory: in a small tree under a fresh temporary folder, the pieces
// opened one after the other reach the directory that the whole path does,
// or fail as it does. Nothing is written but the tree.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cell_path.h"
#include "fuzz_target.h"

namespace {

const std::string longest_name(NAME_MAX, 'n'), too_long_name(NAME_MAX + 1, 't');

// The tree: a folder, a file, a folder of the longest name, and symbolic
// links to the tree itself and to the folder that holds it.
class Tree {
public:
    Tree() {
        const char* const temporary = getenv("TMPDIR");
        path_ = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                "/cell-path-fuzz.XXXXXX";
        FUZZ_REQUIRE(mkdtemp(path_.data()) != nullptr);
        held_ = open(path_.c_str(), O_PATH | O_DIRECTORY);
        FUZZ_REQUIRE(held_ >= 0 && mkdirat(held_, "d", 0700) == 0 &&
                     mkdirat(held_, longest_name.c_str(), 0700) == 0 &&
                     symlinkat(".", held_, "s") == 0 && symlinkat("..", held_, "u") == 0);
        const int file = openat(held_, "f", O_WRONLY | O_CREAT | O_EXCL, 0600);
        FUZZ_REQUIRE(file >= 0 && close(file) == 0);
    }
    ~Tree() { remove(); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    int held() const { return held_; }

    void remove() {
        if (held_ < 0) return;
        unlinkat(held_, "f", 0);
        unlinkat(held_, "s", 0);
        unlinkat(held_, "u", 0);
        unlinkat(held_, "d", AT_REMOVEDIR);
        unlinkat(held_, longest_name.c_str(), AT_REMOVEDIR);
        close(held_);
        held_ = -1;
        rmdir(path_.c_str());
    }

private:
    std::string path_;
    int held_ = -1;
};

Tree tree;

// A broken rule ends the run with the tree removed.
#define CELL_PATH_REQUIRE(condition)     \
    do {                                 \
        if (!(condition)) tree.remove(); \
        FUZZ_REQUIRE(condition);         \
    } while (false)

// The path that the input spells: each byte a component and the slashes
// after it, 0 to 3 (none joins two components into one).
std::string spelled_path(const std::uint8_t* data, std::size_t size) {
    static const std::string components[] = {"d",  "s", "u",          ".",
                                             "..", "f", longest_name, too_long_name};
    std::string path;
    for (std::size_t at = 0; at < size; ++at)
        path += components[data[at] & 7] + std::string(data[at] >> 3 & 3, '/');
    return path;
}

bool has_too_long_component(const std::string& directory) {
    std::size_t length = 0;
    for (const char byte : directory) {
        length = byte == '/' ? 0 : length + 1;
        if (length > NAME_MAX) return true;
    }
    return false;
}

struct Opened {
    int descriptor;
    int error;
};

Opened opened(int descriptor) { return {descriptor, descriptor < 0 ? errno : 0}; }

// The directory opened piece by piece, as the cell's is (relative to the
// tree rather than to the working directory), each piece checked against
// the model.
Opened open_in_pieces(const std::string& path, const char* name) {
    int held = tree.held();
    for (const char* rest = path.c_str(); rest != name;) {
        platform::posix::PathPiece piece;
        const char* const next = platform::posix::cut_path_piece(rest, name, piece);
        if (next == nullptr) {
            CELL_PATH_REQUIRE(has_too_long_component(std::string(rest, name)));
            if (held != tree.held()) close(held);
            return {-1, ENAMETOOLONG};
        }
        const std::size_t length = strlen(piece);
        CELL_PATH_REQUIRE(length > 0 && length <= NAME_MAX + 1 &&
                          std::string(rest, length) == piece);
        CELL_PATH_REQUIRE(next == rest + length + strspn(rest + length, "/") && next <= name);
        CELL_PATH_REQUIRE(next == name || piece[length - 1] == '/');
        const int inner = openat(held, piece, O_PATH | O_DIRECTORY);
        const int error = errno;
        if (held != tree.held()) close(held);
        if (inner < 0) return {-1, error};
        held = inner;
        rest = next;
    }
    CELL_PATH_REQUIRE(!has_too_long_component(std::string(path.c_str(), name)));
    return {held == tree.held() ? dup(held) : held, 0};
}

bool same_directory(int one, int other) {
    struct stat first, second;
    return fstat(one, &first) == 0 && fstat(other, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = spelled_path(data, size);
    const char* const name = platform::posix::cell_name_in(path.c_str());
    const std::size_t last_slash = path.rfind('/');
    CELL_PATH_REQUIRE(name ==
                      path.c_str() + (last_slash == std::string::npos ? 0 : last_slash + 1));
    if (name == path.c_str()) return 0;  // in the working directory, with no pieces

    const std::string directory(path.c_str(), name);
    const Opened whole = opened(openat(tree.held(), directory.c_str(), O_PATH | O_DIRECTORY));
    const Opened pieces = open_in_pieces(path, name);
    // The pieces go where the whole path cannot: past the system's length
    // of a path and its count of symbolic links in one lookup.
    if (whole.error != ELOOP && !(whole.error == ENAMETOOLONG && directory.size() >= PATH_MAX)) {
        CELL_PATH_REQUIRE(whole.error == pieces.error);
        CELL_PATH_REQUIRE(whole.error != 0 || same_directory(whole.descriptor, pieces.descriptor));
    }
    if (whole.descriptor >= 0) close(whole.descriptor);
    if (pieces.descriptor >= 0) close(pieces.descriptor);
    return 0;
}
