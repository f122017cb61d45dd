// The parts of zsh that a module uses.
#ifndef SETBYTE_PLATFORM_ZSH_ZSH_API_H
#define SETBYTE_PLATFORM_ZSH_ZSH_API_H

// zsh's headers are C: a few of its prototypes name a parameter `new`,
// which C++ reserves, so the word is renamed while they are read.
extern "C" {
#define new new_
#include <zsh/zsh.mdh>
#undef new
}

#endif
