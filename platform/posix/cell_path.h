// How a cell's path is split: the cell's name is its last component; the
// directory before it is opened in pieces of whole components that each
// fit a small buffer (usually one piece), each resolving as in the whole
// path, so that a path longer than the system's limit still works.
#ifndef SETBYTE_PLATFORM_POSIX_CELL_PATH_H
#define SETBYTE_PLATFORM_POSIX_CELL_PATH_H

#include <limits.h>
#include <string.h>

namespace platform::posix {

// The cell's name in `path`: what follows its last slash, or all of it
// where it has none (a name in the working directory).
inline const char* cell_name_in(const char* path) {
    const char* const last_slash = strrchr(path, '/');
    return last_slash == nullptr ? path : last_slash + 1;
}

// A piece: the longest component, its slash and the closing NUL.
using PathPiece = char[NAME_MAX + 2];

// Copies into `piece` the directory's next piece, from `rest` up to `name`:
// all of it where it fits, else as many whole components as do. Returns
// where the piece after it starts, past the slashes between them (a piece
// that starts with a slash would be opened as absolute), or nullptr where
// one component alone does not fit.
inline const char* cut_path_piece(const char* rest, const char* name, PathPiece& piece) {
    const char* cut = name;
    if (static_cast<size_t>(name - rest) >= sizeof piece) {
        cut = rest + sizeof piece - 1;
        while (cut != rest && cut[-1] != '/') --cut;
        if (cut == rest) return nullptr;
    }
    memcpy(piece, rest, static_cast<size_t>(cut - rest));
    piece[cut - rest] = '\0';
    while (*cut == '/') ++cut;
    return cut;
}

}  // namespace platform::posix

#endif
