#!/usr/bin/env bats
# The Debian packages as a distribution takes them: what each holds, the
# relations that tell apt which shells the plugins fit, the debug symbols,
# lintian, and an install, use and purge.
#
# The packages are those in PACKAGE_DIR (the folder of their .changes, as
# `cmake --build build --target debian_package` leaves it in
# build/release/debian); without it, this suite builds them so, in BUILD_DIR.
# BUILD_DIR is a built tree of the same source either way.

load ../lib/helpers

BUILD_DIR=${BUILD_DIR:-$BATS_TEST_DIRNAME/../../build}
SOURCE_DIR=$BATS_TEST_DIRNAME/../..

setup_file() {
    local log="$BATS_FILE_TMPDIR/package.log"
    ARCH=$(dpkg --print-architecture)
    SETBYTE_VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
    DEBIAN_VERSION=$SETBYTE_VERSION-1
    export ARCH SETBYTE_VERSION DEBIAN_VERSION
    if [ -z "${PACKAGE_DIR:-}" ]; then
        # Built by a builder whose names are not the package's maintainer.
        DEBFULLNAME="Some Builder" DEBEMAIL=builder@example.net \
            cmake --build "$BUILD_DIR" --target debian_package >"$log" 2>&1 || { cat "$log"; return 1; }
        PACKAGE_DIR=$BUILD_DIR/release/debian
    fi
    export PACKAGE_DIR CHANGES=$PACKAGE_DIR/setbyte_${DEBIAN_VERSION}_$ARCH.changes
    for package in setbyte setbyte-bash setbyte-zsh; do
        dpkg-deb -x "$(deb "$package")" "$BATS_FILE_TMPDIR/root"
    done
}

# The file of the binary package NAME.
deb() { # NAME
    echo "$PACKAGE_DIR/${1}_${DEBIAN_VERSION}_$ARCH.deb"
}

# The files (not the folders) that the binary package NAME holds.
package_files() { # NAME
    dpkg-deb --contents "$(deb "$1")" | awk '$1 !~ /^d/ { print $6 }' | sort
}

@test "one version: the project's, its release's first Debian revision, in every package, changelog and man page" {
    [ -n "$SETBYTE_VERSION" ]
    for package in setbyte setbyte-bash setbyte-zsh; do
        [ "$(dpkg-deb -f "$(deb "$package")" Version)" = "$DEBIAN_VERSION" ] || { echo "$package"; return 1; }
    done
    [ "$(dpkg-parsechangelog -l "$SOURCE_DIR/debian/changelog" -S Version)" = "$DEBIAN_VERSION" ]
    grep -qx "Version: $DEBIAN_VERSION" "$PACKAGE_DIR/setbyte_$DEBIAN_VERSION.dsc"
    for page in setbyte getbyte; do
        title=$(zcat "$BATS_FILE_TMPDIR/root/usr/share/man/man1/$page.1.gz" | grep '^\.TH ')
        [[ "$title" == *" \"setbyte $SETBYTE_VERSION\" "* ]] || { echo "$page(1): $title"; return 1; }
    done
}

@test "the source package is 3.0 (quilt) on top of the release's source tarball" {
    grep -qx 'Format: 3.0 (quilt)' "$PACKAGE_DIR/setbyte_$DEBIAN_VERSION.dsc"
    # The release's tarball, which the build leaves two folders up.
    tarball=$PACKAGE_DIR/../../setbyte-$SETBYTE_VERSION.tar.gz
    cmp "$PACKAGE_DIR/setbyte_$SETBYTE_VERSION.orig.tar.gz" "$tarball"
    # It holds the tracked files under setbyte-VERSION/, and nothing else.
    tar -tzf "$tarball" | grep -v '/$' | sort >"$BATS_TEST_TMPDIR/packed"
    git -C "$SOURCE_DIR" ls-files | sed "s|^|setbyte-$SETBYTE_VERSION/|" | sort >"$BATS_TEST_TMPDIR/tracked"
    diff "$BATS_TEST_TMPDIR/tracked" "$BATS_TEST_TMPDIR/packed"
}

@test "every package names debian/control's maintainer, whoever built it" {
    maintainer=$(sed -n 's/^Maintainer: //p' "$SOURCE_DIR/debian/control")
    [ -n "$maintainer" ]
    for package in setbyte setbyte-bash setbyte-zsh setbyte-dbgsym; do
        [ "$(dpkg-deb -f "$(deb "$package")" Maintainer)" = "$maintainer" ] || { echo "$package"; return 1; }
    done
    grep -qx "Maintainer: $maintainer" "$CHANGES"
}

@test "the packages hold the programs, each plugin, the man pages, copyright, changelogs and override, and nothing else" {
    command -v zsh >/dev/null || skip "needs zsh (Debian: zsh), to say where its modules go"
    run diff <(printf '%s\n' ./usr/bin/getbyte ./usr/bin/setbyte ./usr/share/doc/setbyte/changelog.Debian.gz \
            ./usr/share/doc/setbyte/changelog.gz ./usr/share/doc/setbyte/copyright \
            ./usr/share/lintian/overrides/setbyte ./usr/share/man/man1/getbyte.1.gz \
            ./usr/share/man/man1/setbyte.1.gz) <(package_files setbyte)
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    # Each plugin's documents are the programs' package's.
    run diff <(printf '%s\n' ./usr/lib/bash/setbyte ./usr/share/doc/setbyte-bash) <(package_files setbyte-bash)
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    # Where this machine's zsh looks for modules without being told.
    module_dir=$(zsh -f -c 'print -r -- $module_path[1]')
    run diff <(printf '%s\n' ".$module_dir/setbyte.so" ./usr/share/doc/setbyte-zsh) <(package_files setbyte-zsh)
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    cmp "$SOURCE_DIR/debian/changelog" <(zcat "$BATS_FILE_TMPDIR/root/usr/share/doc/setbyte/changelog.Debian.gz")
    cmp "$SOURCE_DIR/CHANGELOG.md" <(zcat "$BATS_FILE_TMPDIR/root/usr/share/doc/setbyte/changelog.gz")
    cmp "$SOURCE_DIR/debian/copyright" "$BATS_FILE_TMPDIR/root/usr/share/doc/setbyte/copyright"
}

@test "the package's man pages name the package's loadable" {
    for page in setbyte getbyte; do
        enable=$(zcat "$BATS_FILE_TMPDIR/root/usr/share/man/man1/$page.1.gz" | grep 'enable \\-f')
        [ "$enable" = '.B "enable \-f /usr/lib/bash/setbyte setbyte getbyte"' ] ||
            { echo "$page(1): $enable"; return 1; }
    done
}

@test "every program and plugin is stripped, with a build ID whose debug symbols its -dbgsym package holds" {
    for binary in usr/bin/setbyte:setbyte usr/bin/getbyte:setbyte usr/lib/bash/setbyte:setbyte-bash \
                  "$(cd "$BATS_FILE_TMPDIR/root" && echo usr/lib/*/zsh/*/setbyte.so):setbyte-zsh"; do
        file=$BATS_FILE_TMPDIR/root/${binary%:*} package=${binary#*:}
        run readelf -SW "$file"
        [[ "$output" != *" .symtab "* ]] || { echo "$file is not stripped"; return 1; }
        [[ "$output" != *" .debug_info "* ]] || { echo "$file has debug information"; return 1; }
        id=$(readelf -nW "$file" | sed -n 's/.*Build ID: //p')
        [ -n "$id" ] || { echo "$file: no build ID"; return 1; }
        debug=./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
        package_files "$package-dbgsym" | grep -qxF "$debug" || { echo "$package-dbgsym lacks $debug"; return 1; }
        [ "$(dpkg-deb -f "$(deb "$package-dbgsym")" Depends)" = "$package (= $DEBIAN_VERSION)" ]
    done
}

# Simulates `apt-get install` of the packages FILES... on a machine whose
# dpkg knows only the packages and versions PACKAGE=VERSION given before
# "--", and no archive: $status and $output as apt-get's.
apt_install_beside() { # PACKAGE=VERSION... -- FILES...
    local state=$BATS_TEST_TMPDIR/apt
    rm -rf "$state" && mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
    while [ "$1" != -- ]; do
        printf 'Package: %s\nStatus: install ok installed\nVersion: %s\nArchitecture: %s\nMaintainer: x <x@example.org>\nDescription: x\n\n' \
            "${1%%=*}" "${1#*=}" "$ARCH" >>"$state/status"
        shift
    done
    shift
    run apt-get --simulate --quiet -o Dir::State::status="$state/status" -o Dir::State::Lists="$state/lists" \
        -o Dir::Cache="$state/cache" -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=/dev/null \
        -o Debug::NoLocking=1 install "$@"
}

@test "apt installs a plugin only beside the shell version it was built for, and the programs beside any" {
    bash_built=$(dpkg-deb -f "$(deb setbyte-bash)" Depends | grep -o 'bash (>= [^)]*)' | sed 's/.*>= //; s/)//')
    zsh_built=$(dpkg-deb -f "$(deb setbyte-zsh)" Depends | grep -o 'zsh (>= [^)]*)' | sed 's/.*>= //; s/)//')
    # The zsh that the module was built for is the one whose folder holds it.
    [ -d "$BATS_FILE_TMPDIR/root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/zsh/$zsh_built" ]
    [ -n "$bash_built" ]
    next_bash=$(awk -F. '{ print $1 "." $2 + 1 }' <<<"$bash_built")
    while read -r shells files expected; do
        # shellcheck disable=SC2046,SC2086 # each field holds words of its own
        apt_install_beside libc6=2.36-9 ${shells//,/ } -- $(for name in ${files//,/ }; do deb "$name"; done)
        case $expected in
        installs) [ "$status" -eq 0 ] || { echo "$shells: $files: $output"; return 1; } ;;
        *) [ "$status" -ne 0 ] && [[ "$output" == *"$expected"* ]] || { echo "$shells: $files: $output"; return 1; } ;;
        esac
    done <<CASES
bash=$bash_built-1,zsh=$zsh_built-1             setbyte,setbyte-bash,setbyte-zsh installs
bash=$bash_built.99-1,zsh=$zsh_built+dfsg-3     setbyte,setbyte-bash,setbyte-zsh installs
bash=$next_bash-1,zsh=$zsh_built.1-1            setbyte                          installs
bash=$bash_built-1,zsh=$zsh_built.1-1           setbyte,setbyte-zsh              setbyte-zsh : Depends
bash=$bash_built-1,zsh=$zsh_built.0.1-1         setbyte,setbyte-zsh              setbyte-zsh : Depends
bash=$bash_built-1,zsh=5.8-1                    setbyte,setbyte-zsh              setbyte-zsh : Depends
bash=$next_bash-1,zsh=$zsh_built-1              setbyte,setbyte-bash             setbyte-bash : Depends
CASES
}

# Runs SCRIPT with /usr and /var on layers of the test's own over the real
# ones, in a mount namespace of its own, so that a package installed there
# is gone with the namespace. Exits 99 where the layers cannot be had.
on_own_usr_and_var() {
    local layer="$BATS_TEST_TMPDIR/layer"
    mkdir "$layer"
    timeout 120 unshare --mount --propagation private sh -c '
        layer=$0
        mount -t tmpfs tmpfs "$layer" || exit 99
        for tree in usr var; do
            mkdir "$layer/$tree" "$layer/$tree-work" &&
                mount -t overlay overlay \
                    -o "lowerdir=/$tree,upperdir=$layer/$tree,workdir=$layer/$tree-work" "/$tree" || exit 99
        done
        exec sh -c "$@"' "$layer" "$@"
}

@test "uninstalling after the package is installed removes all that the install made, and no file of the package" {
    needs_mount_namespace
    dest="$BATS_TEST_TMPDIR/dest"
    mkdir "$dest"
    DESTDIR=$dest cmake --install "$BUILD_DIR" >/dev/null
    [ -x "$dest/usr/local/bin/setbyte" ]
    for package in setbyte setbyte-bash setbyte-zsh; do package_files "$package"; done |
        sed 's/^\.//' >"$BATS_TEST_TMPDIR/packaged"
    [ -s "$BATS_TEST_TMPDIR/packaged" ]
    run on_own_usr_and_var '
        packages=$0 build=$1 packaged=$2
        for package in $packages; do dpkg-deb -x "$package" / || exit 99; done
        DESTDIR=$3 cmake --build "$build" --target uninstall >/dev/null || exit 98
        while read -r file; do [ -e "$file" ] || echo "uninstall removed $file"; done <"$packaged"
        ' "$(deb setbyte) $(deb setbyte-bash) $(deb setbyte-zsh)" "$BUILD_DIR" "$BATS_TEST_TMPDIR/packaged" "$dest"
    [ "$status" -ne 99 ] || skip "no overlay mount over /usr here"
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    [ -z "$output" ] || { echo "$output"; return 1; }
    run find "$dest" -mindepth 1
    [ -z "$output" ] || { echo "left behind:"; echo "$output"; return 1; }
}

@test "the packages install with dpkg, work from the shells and the manual, and purge without a trace" {
    needs_mount_namespace
    command -v zsh >/dev/null || skip "needs zsh (Debian: zsh)"
    run on_own_usr_and_var '
        packages=$0 cell=$1
        dpkg -i $packages >/dev/null || exit 1
        export SETBYTE_CELL=$cell
        setbyte 42; getbyte; echo "program $?"
        bash --norc -c "enable -f /usr/lib/bash/setbyte setbyte getbyte && setbyte 43; getbyte; echo \"bash \$?\""
        zsh -f -c "zmodload setbyte && setbyte 44; getbyte; print zsh \$?"
        man -w setbyte getbyte
        dpkg --purge setbyte-zsh setbyte-bash setbyte >/dev/null || exit 1
        dpkg-query -W setbyte setbyte-bash setbyte-zsh 2>/dev/null && echo "still known to dpkg"
        for file in /usr/bin/setbyte /usr/bin/getbyte /usr/lib/bash/setbyte /usr/lib/*/zsh/*/setbyte.so \
                    /usr/share/doc/setbyte /usr/share/doc/setbyte-bash /usr/share/doc/setbyte-zsh; do
            [ ! -e "$file" ] || echo "left behind: $file"
        done
        ' "$(deb setbyte) $(deb setbyte-bash) $(deb setbyte-zsh)" "$BATS_TEST_TMPDIR/cell"
    [ "$status" -ne 99 ] || skip "no overlay mount over /usr and /var here"
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    [ "$output" = "$(printf '%s\n' 'program 42' 'bash 43' 'zsh 44' \
        /usr/share/man/man1/setbyte.1.gz /usr/share/man/man1/getbyte.1.gz)" ] || { echo "$output"; return 1; }
}

@test "lintian, pedantic and experimental, finds nothing in the source and binary packages but what is overridden" {
    command -v lintian >/dev/null || skip "needs lintian (Debian: lintian)"
    run lintian --pedantic --display-experimental --fail-on error,warning,info,pedantic,experimental "$CHANGES"
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    run grep -E '^[EWIPX]: ' <<<"$output"
    [ "$status" -eq 1 ] || { echo "$output"; return 1; }
    grep -q '\.dsc$' "$CHANGES" || { echo "no source package in $CHANGES"; return 1; }
}
