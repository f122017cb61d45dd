# Shared set-up: the builtins loaded into the test's own shell, the programs
# beside them, and a value cell of the test's own.
load ../lib/helpers
load ../lib/builtin_checks

BUILTINS=${BASH_BUILTINS:-$BATS_TEST_DIRNAME/../../build/bash/setbyte}

load_builtins() {
    enable -f "$BUILTINS" setbyte getbyte
}
setup_steps+=(load_builtins)

# The byte in the cell as the getbyte builtin returns it, in $value.
builtin_value() {
    value=0
    # shellcheck disable=SC2034 # read by the caller, whose local it is
    getbyte || value=$?
}

# A new bash with the builtins loaded, for the script and the positional
# parameters that follow (tests/lib/builtin_checks.bash).
BUILTIN_SHELL=(bash --norc --noprofile -c
    'enable -f "$0" setbyte getbyte || exit 99; script=$1; shift; eval "$script"'
    "$BUILTINS")

# Runs the script $1 in a new bash with the builtins loaded; the other
# arguments are the script's positional parameters. Only a hang reaches the
# time-out.
in_bash() {
    timeout 120 "${BUILTIN_SHELL[@]}" "$@"
}
