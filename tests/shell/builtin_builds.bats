#!/usr/bin/env bats
# The shell builtins as builders build them: with CMake's link-time
# optimisation and installed under /usr, or with -flto among the compiler's
# own flags, which keeps them from linking. Each build is made once, for
# every shell whose builtins the tested build has.

load ../lib/helpers
load ../lib/builtin_checks

# The rows for the shells of the tested build: shell | its target | the
# folder of its install script | what it installs under /usr (relative to
# DESTDIR) | what configuring says when it is left out. Skips where there
# are none.
shells_of_build() {
    local targets
    needs_build_tree
    targets=$(cmake --build "$BUILD_DIR" --target help)
    shells=()
    [[ "$targets" != *" bash_builtins"* ]] ||
        shells+=("bash|bash_builtins|bash|./usr/lib/bash/setbyte|the bash builtins are left out")
    [[ "$targets" != *" zsh_module"* ]] ||
        shells+=("zsh|zsh_module|zsh|.$(zsh -f -c 'print -r -- $module_path[1]')/setbyte.so|the zsh module is left out")
    (( ${#shells[@]} > 0 )) || skip "the tested build has no shell builtins"
}

# Loads the builtins from FILE into SHELL, stores 31 and reads it back.
store_and_read_in() { # SHELL FILE
    case $1 in
    bash) bash --norc -c 'enable -f "$0" setbyte getbyte && setbyte 31 && getbyte' "$2" ;;
    zsh) zsh -f -c 'module_path=("${0%/*}"); zmodload setbyte && setbyte 31 && getbyte' "$2" ;;
    esac
}

@test "built with link-time optimisation and installed under /usr, the builtins go where each shell looks and work" {
    shells_of_build
    tree="$BATS_TEST_TMPDIR/build"
    cmake -S "$BATS_TEST_DIRNAME/../.." -B "$tree" -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
        -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON >/dev/null
    for row in "${shells[@]}"; do
        IFS='|' read -r shell target folder installed _ <<<"$row"
        cmake --build "$tree" -j 4 --target "$target" >/dev/null
        root="$BATS_TEST_TMPDIR/root-$shell"
        DESTDIR="$root" cmake -P "$tree/platform/$folder/cmake_install.cmake" >/dev/null
        [ "$(cd "$root" && find . -type f)" = "$installed" ] || {
            echo "$shell: installs $(cd "$root" && find . -type f)"; return 1; }
        run store_and_read_in "$shell" "$root/$installed"
        [ "$status" -eq 31 ] || { echo "$shell: $status $output"; return 1; }
    done
}

@test "where the compiler's own flags keep the builtins from linking, configuring says so and leaves them out" {
    shells_of_build
    run cmake -S "$BATS_TEST_DIRNAME/../.." -B "$BATS_TEST_TMPDIR/build" -DBUILD_TESTING=OFF \
        -DCMAKE_CXX_FLAGS=-flto
    [ "$status" -eq 0 ]
    configured=$output
    targets=$(cmake --build "$BATS_TEST_TMPDIR/build" --target help)
    [[ "$targets" == *" setbyte"* ]]
    for row in "${shells[@]}"; do
        IFS='|' read -r shell target _ _ left_out <<<"$row"
        [[ "$configured" == *"two builtins do not link into one shared object with these compiler flags (link-time optimisation in CMAKE_CXX_FLAGS, say): $left_out"* ]] ||
            { echo "$shell: $configured"; return 1; }
        [[ "$targets" != *" $target"* ]] || { echo "$shell: $target is still built"; return 1; }
    done
}
