#!/bin/sh
# Compiles, for 32-bit ARM (the recorder's own processor), every source and
# header that pins a layout with static_assert: daemon payloads, the
# operation-log record, image headers, environment copies, camera payloads,
# stored records. The asserts hold the byte layout the x86-64 build has, so a
# field whose size or alignment differs on ARM (long, pointers, bool, padding
# around 64-bit members) stops this check. Syntax only: nothing is linked, so
# no ARM build of json-c or SQLite is needed.
#
#   arm32_layout.sh SOURCE_DIR [HOST_CXX]
#
# Where clang can target ARM as well, the whole layout of every struct whose
# size is asserted is then compared between the host and ARM (see below).
#
# Exit 0: the layouts hold; 1: they do not (the compiler's message names the
# assert, or a diff shows the moved member); 77: no ARM cross compiler (the
# test is skipped). NVR_ARM_CXX and NVR_CLANGXX name other compilers.
set -u

src=${1:?usage: arm32_layout.sh SOURCE_DIR [HOST_CXX]}
host_cxx=${2:-c++}
arm_cxx=${NVR_ARM_CXX:-arm-linux-gnueabihf-g++}

if ! command -v "$arm_cxx" >/dev/null 2>&1; then
    echo "SKIP: no 32-bit ARM cross compiler ($arm_cxx); install g++-arm-linux-gnueabihf"
    exit 77
fi
# The cross compiler's own target must really be 32-bit ARM, or the check
# proves nothing.
if ! printf '#if !defined(__arm__) || __SIZEOF_POINTER__ != 4\n#error not 32-bit ARM\n#endif\n' |
    "$arm_cxx" -x c++ -fsyntax-only - 2>/dev/null; then
    echo "FAIL: $arm_cxx does not target 32-bit ARM" >&2
    exit 1
fi

cd "$src" || exit 1

# Every file that carries a static_assert, so a wire struct added later is
# covered without touching this script. The module template compiles only
# where the build copies it into modules/ (the cross build does).
files=$(grep -rlE 'static_assert' --include='*.h' --include='*.cpp' \
    daemon modules store update platform frontend tools 2>/dev/null | grep -v '^tools/module-template/' |
    LC_ALL=C sort)
# Guard against a silent pass when the tree moves: the framing header, the
# operation-log record and the image header must always be among them.
for must in platform/qxsocket.h daemon/ipc.h update/image.h; do
    case "
$files
" in
    *"
$must
"*) ;;
    *)
        echo "FAIL: $must carries no layout asserts any more (or moved); update this check" >&2
        exit 1
        ;;
    esac
done

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT INT TERM

# json-c and SQLite headers are the same on every architecture (no sizes or
# target macros in them), so the host's copies serve. Only those two are put
# on the include path: the host's C library headers must not mix with ARM's.
mkdir "$tmp/inc"
for h in json-c/json.h sqlite3.h; do
    path=$(printf '#include <%s>\n' "$h" | "$host_cxx" -x c++ -M - 2>/dev/null |
        tr ' \\' '\n\n' | grep -m1 "/$h\$")
    [ -n "$path" ] || continue
    case $h in
    json-c/*) ln -s "$(dirname "$path")" "$tmp/inc/json-c" ;;
    *) ln -s "$path" "$tmp/inc/$h" ;;
    esac
done

fail=0
count=0
for f in $files; do
    count=$((count + 1))
    case $f in
    # A header goes through a one-line unit so that it is compiled as an
    # include, the way every user sees it.
    *.h) unit=$(printf '#include "%s"\n' "$f") ;;
    *) unit=$(printf '#include "%s/%s"\n' "$PWD" "$f") ;;
    esac
    if ! printf '%s\n' "$unit" |
        "$arm_cxx" -std=c++20 -fsyntax-only -Wall -Wextra -I. -isystem "$tmp/inc" -x c++ - \
            >"$tmp/out" 2>&1; then
        echo "FAIL: $f does not hold its layout on 32-bit ARM:" >&2
        cat "$tmp/out" >&2
        fail=1
    elif [ -s "$tmp/out" ]; then
        echo "warnings for $f on 32-bit ARM:"
        cat "$tmp/out"
    fi
done

[ "$fail" -eq 0 ] || exit 1
echo "OK: $count files hold their asserted layouts on 32-bit ARM ($arm_cxx):"
echo "$files" | sed 's/^/  /'

# The asserts pin sizes and the offsets someone thought to write down. Where
# clang can target ARM too, the whole layout of every struct whose size is
# asserted (each member's offset, nested structs included) is compared
# between the host build and ARM, so an unasserted member that moves is
# caught as well.
clang=${NVR_CLANGXX:-clang++}
if ! command -v "$clang" >/dev/null 2>&1 ||
    ! printf '#include <cstdint>\n#if !defined(__arm__) || __SIZEOF_POINTER__ != 4\n#error\n#endif\n' |
        "$clang" --target=arm-linux-gnueabihf -std=c++20 -fsyntax-only -x c++ - 2>/dev/null; then
    echo "note: $clang cannot target 32-bit ARM here; whole-layout comparison left out"
    exit 0
fi

grep -h 'static_assert' $files | grep -o 'sizeof *( *[A-Za-z_][A-Za-z0-9_:]* *)' |
    sed 's/sizeof *( *//; s/ *)$//; s/.*:://' | LC_ALL=C sort -u >"$tmp/wanted"

# Prints the layout dumps of the wanted records, each once.
dump_layouts() {
    target=$1
    for f in $files; do
        case $f in
        *.h) unit=$(printf '#include "%s"\n' "$f") ;;
        *) unit=$(printf '#include "%s/%s"\n' "$PWD" "$f") ;;
        esac
        printf '%s\n' "$unit" |
            "$clang" $target -std=c++20 -fsyntax-only -w -I. -isystem "$tmp/inc" -x c++ - \
                -Xclang -fdump-record-layouts 2>/dev/null || return 1
    done | awk -v wanted="$tmp/wanted" '
        BEGIN { while ((getline w < wanted) > 0) want[w] = 1 }
        /^\*\*\* Dumping AST Record Layout/ { inrec = 1; head = 1; out = 0; next }
        inrec && head {
            head = 0
            name = $0; sub(/.*\| (struct|class|union) /, "", name)
            short = name; sub(/.*::/, "", short)
            if ((short in want) && !(name in seen)) { seen[name] = 1; out = 1 }
        }
        inrec && /^$/ { if (out) print ""; inrec = 0; out = 0; next }
        out { print }'
}

if ! dump_layouts "" >"$tmp/host" || ! dump_layouts --target=arm-linux-gnueabihf >"$tmp/arm"; then
    echo "FAIL: $clang could not compile the files for the layout comparison" >&2
    exit 1
fi
records=$(grep -c '^ *0 | \(struct\|class\|union\) ' "$tmp/host")
if [ "$records" -eq 0 ]; then
    echo "FAIL: no struct layouts found to compare" >&2
    exit 1
fi
if ! diff -u "$tmp/host" "$tmp/arm" >"$tmp/diff"; then
    echo "FAIL: layouts differ between the host build (-) and 32-bit ARM (+):" >&2
    cat "$tmp/diff" >&2
    exit 1
fi
echo "OK: $records struct layouts are the same on the host and on 32-bit ARM"
exit 0
