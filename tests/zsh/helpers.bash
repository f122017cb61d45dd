# Shared set-up: the zsh module beside the programs, and a value cell of the
# test's own. Each test runs zsh as a child, with the module loaded.
load ../lib/helpers
load ../lib/builtin_checks

MODULE_DIR=${ZSH_MODULE_DIR:-$BATS_TEST_DIRNAME/../../build/zsh}
# The programs, for the zsh scripts of the tests.
export SETBYTE GETBYTE

# Loads the module from the folder $0, searched before zsh's own so that an
# installed package's module is not taken for it; ends zsh with 98 when the
# module loaded is another file all the same.
LOAD_MODULE='module_path=("$0" $module_path); zmodload setbyte || exit 99
    [[ "$(</proc/$$/maps)" == *" ${0:A}/setbyte.so"* ]] ||
        { print -u2 "zsh loaded a setbyte module other than $0/setbyte.so"; exit 98; }'

# A new zsh with the module loaded, for the script and the positional
# parameters that follow (tests/lib/builtin_checks.bash).
BUILTIN_SHELL=(zsh -f -c "$LOAD_MODULE"'
    script=$1; shift; eval "$script"' "$MODULE_DIR")

# Runs the zsh script $1 in a new zsh with the module loaded; the other
# arguments are the script's positional parameters. Only a hang reaches the
# time-out.
in_zsh() {
    timeout 120 "${BUILTIN_SHELL[@]}" "$@"
}
