#!/usr/bin/env bash
# The CI's source checks on small trees made here: each passes a tree that keeps its rule and
# fails, naming the file, one that breaks it.
set -uo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() { # expect pass|fail NAME OUTPUT-PATTERN COMMAND...
    local want=$1 name=$2 pattern=$3
    shift 3
    local out status
    out=$("$@" 2>&1)
    status=$?
    if [ "$want" = pass ] && [ $status -ne 0 ]; then
        echo "FAIL $name: expected success, got $status: $out"
        failures=$((failures + 1))
    elif [ "$want" = fail ] && { [ $status -eq 0 ] || ! grep -q -- "$pattern" <<<"$out"; }; then
        echo "FAIL $name: expected a failure naming '$pattern', got $status: $out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

tree() { # a fresh tree holding the given files, each "path:line"
    local root=$work/$1
    shift
    rm -rf "$root"
    mkdir -p "$root"
    for file_line in "$@"; do
        mkdir -p "$root/$(dirname "${file_line%%:*}")"
        printf '%s\n' "${file_line#*:}" >>"$root/${file_line%%:*}"
    done
    echo "$root"
}

# Layering: every allowed direction passes ...
good=$(tree good \
    'src/platform/a.cpp:#include "foundation/geometry.h"' \
    'src/px8/b.cpp:#include "platform/clock.h"' \
    'src/game/c.cpp:#include "foundation/paths.h"' \
    'src/game/c.cpp:#include "game/board.h"' \
    'src/app/view/d.cpp:#include "game/board.h"' \
    'src/app/view/d.cpp:#include "px8/px8_font.h"' \
    'src/app/e.cpp:#include "app/view/board_view.h"' \
    'src/app/e.cpp:#include <QWidget>' \
    'src/app/e.cpp:#include "sibling.h"' \
    'src/net/f.cpp:#include "game/turn_flow.h"' \
    'src/net/f.cpp:#include "net/net_wire.h"' \
    'src/net/f.cpp:#include <QSslSocket>' \
    'src/net/f.cpp:#include <QtNetwork/QTcpServer>' \
    'src/app/g.cpp:#include "net/net_session.h"')
expect pass "layering: the allowed order" "" "$scripts/check-layering" "$good"

# ... and each step against it fails.
for bad in 'src/foundation/x.cpp:#include "platform/clock.h"' \
    'src/platform/x.h:#include "px8/px8_font.h"' \
    'src/game/x.cpp:#include "px8/px8_library.h"' \
    'src/px8/x.cpp:#include "game/board.h"' \
    'src/px8/x.cpp:  #  include "app/view/board_view.h"' \
    'src/game/x.cpp:#include "app/form_drelk.h"' \
    'src/app/view/x.cpp:#include "app/form_drelk.h"' \
    'src/net/x.cpp:#include "px8/px8_library.h"' \
    'src/net/x.cpp:#include "app/form_drelk.h"' \
    'src/game/x.cpp:#include "net/net_session.h"'; do
    root=$(tree bad "$bad")
    expect fail "layering: ${bad#*:} in ${bad%%:*}" "${bad%%:*}" "$scripts/check-layering" "$root"
done
root=$(tree qt 'src/app/view/x.cpp:#include <QImage>')
expect fail "layering: Qt in the view" "src/app/view/x.cpp:1: no Qt" "$scripts/check-layering" "$root"
root=$(tree qt2 'src/game/x.cpp:#include <QtCore/QString>')
expect fail "layering: Qt in the game" "src/game/x.cpp:1" "$scripts/check-layering" "$root"

root=$(tree qtnet 'src/net/x.cpp:#include <QWidget>')
expect fail "layering: widgets in network play" "src/net/x.cpp:1: only Qt Core and Network" \
    "$scripts/check-layering" "$root"
root=$(tree qtnetlink 'src/net/CMakeLists.txt:target_link_libraries(drelk_net PUBLIC Qt6::Widgets)')
expect fail "layering: network play linking widgets" "src/net/CMakeLists.txt:1" \
    "$scripts/check-layering" "$root"

root=$(tree qtlink 'src/app/CMakeLists.txt:target_link_libraries(drelk_app Qt6::Widgets)' \
    'src/app/view/CMakeLists.txt:target_link_libraries(drelk_view PUBLIC Qt6::Gui)')
expect fail "layering: the view linking Qt" "src/app/view/CMakeLists.txt:1" \
    "$scripts/check-layering" "$root"

# Folders: sources need a CMakeLists.txt beside them; other files do not.
root=$(tree folders 'src/game/CMakeLists.txt:add_library(x a.cpp)' 'src/game/a.cpp:int a;' \
    'tests/fuzz/corpus/x/seed.bin:data' 'bench/game/CMakeLists.txt:#' 'bench/game/b.cpp:int b;')
expect pass "folders: every source folder has one" "" "$scripts/check-folders" "$root"
root=$(tree folders2 'src/game/CMakeLists.txt:#' 'src/game/extra/a.cpp:int a;')
expect fail "folders: a source folder without one" "src/game/extra" "$scripts/check-folders" "$root"
root=$(tree folders3 'tools/newtool/main.cpp:int main() {}')
expect fail "folders: a new tool without one" "tools/newtool" "$scripts/check-folders" "$root"

# Formatting: only tracked C++ files count, and an untidy one is named.
root=$(tree format 'a.cpp:int a = 1;' 'notes.txt:  spaces   kept  ')
cp "$(dirname "$scripts")/.clang-format" "$root/"
git -C "$root" init -q && git -C "$root" add a.cpp notes.txt .clang-format
expect pass "format: tidy tracked files" "" "$scripts/check-format" "$root"
printf 'int   b  =  2 ;\n' >"$root/untracked.cpp"
expect pass "format: an untracked file is not looked at" "" "$scripts/check-format" "$root"
printf 'int   c  =  3 ;\n' >"$root/c.cpp"
git -C "$root" add c.cpp
expect fail "format: an untidy tracked file" "c.cpp" "$scripts/check-format" "$root"

[ $failures -eq 0 ]
