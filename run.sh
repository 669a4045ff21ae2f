#!/usr/bin/env bash
# Set-up on a fresh Debian machine.
#   ./run.sh play [arcade|classic] [game arguments]
#                   install the packages, build the game and its sample data, start the game on
#                   its main menu; arcade or classic starts a new game of that mode at once (through
#                   the game's input script)
#   ./run.sh test   install the packages, build the asan preset and run every test: unit, e2e, and
#                   the fuzz targets' seeds and short runs
#   ./run.sh packages  install the packages only
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-play}

install_packages() {
    local pkgs missing="" p
    pkgs=$(grep -v '^\s*#' .ci/debian-packages | grep -v '^\s*$')
    for p in $pkgs; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing="$missing $p"
    done
    [ -n "$missing" ] || return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $pkgs
}

jobs=$(nproc 2>/dev/null || echo 2)

case "$what" in
play)
    install_packages
    cmake --preset release
    # The game, qftool and the sample content only: no test and no benchmark.
    cmake --build --preset play -j "$jobs"
    cd build/release/data
    if [ $# -gt 0 ]; then shift; fi
    start=menu
    case "${1:-}" in
    arcade | classic | menu) start=$1; shift ;;
    esac
    if [ "$start" != menu ]; then
        # What the main menu's new-game items do, through the game's input script.
        echo "1 newgame $start" >"start-$start.txt"
        export QF_SCRIPT="$PWD/start-$start.txt"
    fi
    exec ../src/quillfray2 "$@"
    ;;
packages)
    install_packages
    ;;
test)
    install_packages
    cmake --preset asan
    cmake --build --preset asan -j "$jobs"
    ctest --preset asan -j "$jobs" -LE 'e2e|fuzz'
    # The real game under its input script, on the script's own clock: the same result at any
    # load, so each test runs once. Most of an e2e test is waiting (sound devices play in real
    # time, copies wait on each other), so twice as many run as there are cores.
    ctest --preset asan -j "$((2 * jobs))" -L e2e
    # Fuzz targets (built with the rest: the sanitizer build is clang's, with libFuzzer's
    # coverage): replay each seed corpus, then a short run of each.
    ctest --preset asan -j "$jobs" -L fuzz
    ;;
*)
    echo "usage: $0 play [arcade|classic] [game arguments] | test | packages" >&2
    exit 2
    ;;
esac
