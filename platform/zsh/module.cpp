// The zsh module: `zmodload setbyte` adds the builtins setbyte and getbyte,
// `zmodload -u setbyte` takes them away again.
#include "builtin.h"

namespace {

// No option string: zsh parses no options, so every word (-7, --help)
// reaches the program as the programs' own arguments do. Any number of
// words.
constexpr int no_word_limit = -1;

struct builtin builtins[] = {
    BUILTIN(const_cast<char*>("setbyte"), 0, setbyte_handler, 0, no_word_limit, 0, nullptr,
            nullptr),
    BUILTIN(const_cast<char*>("getbyte"), 0, getbyte_handler, 0, no_word_limit, 0, nullptr,
            nullptr),
};

struct features module_features = {
    builtins, sizeof builtins / sizeof builtins[0], nullptr, 0, nullptr, 0, nullptr, 0, 0,
};

}  // namespace

// The module's entry points, which zsh looks up by name.
extern "C" {

int setup_(Module) { return 0; }

int features_(Module module, char*** features) {
    *features = featuresarray(module, &module_features);
    return 0;
}

int enables_(Module module, int** enables) {
    return handlefeatures(module, &module_features, enables);
}

int boot_(Module) { return 0; }

int cleanup_(Module module) { return setfeatureenables(module, &module_features, nullptr); }

int finish_(Module) { return 0; }
}
