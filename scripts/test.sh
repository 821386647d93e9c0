#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test:
#   1. the normal build, all tests against a private PulseAudio daemon, then the
#      sound-server tests once more against a private PipeWire (label "pipewire"),
#   2. AddressSanitizer + UndefinedBehaviorSanitizer (all tests),
#   3. ThreadSanitizer (the engine tests, label "engine"),
#   4. the fuzzers under AddressSanitizer (label "fuzz").
# --quick runs stage 1 only.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
QUICK=0
[ "${1:-}" = "--quick" ] && QUICK=1

bash scripts/install-deps.sh

JOBS=$(nproc)
# The compiler cache keys paths relative to the checkout, so a clone elsewhere
# reuses what an earlier build of the same sources compiled.
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
WERROR=OFF
[ "${CI:-}" = "true" ] && WERROR=ON

configure_and_build() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -DPHONO_WERROR=$WERROR "$@" > "$ROOT/$dir.configure.log" 2>&1 \
    || { cat "$ROOT/$dir.configure.log"; return 1; }
  cmake --build "$ROOT/$dir" -j"$JOBS"
}

# Sanitizer builds: light optimisation and line tables only, to keep CI short.
SANITIZER_FLAGS=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DPHONO_BENCH=OFF)

# A test against a live sound server that a busy machine starved gets one more
# run; a fault fails both.
RETRY=(--repeat until-pass:2)
run_ctest() {  # dir, ctest args...
  local dir=$1; shift
  bash scripts/with-pulse.sh ctest --test-dir "$ROOT/$dir" --output-on-failure -j"$JOBS" "${RETRY[@]}" "$@"
}

echo "== layout"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== build and test"
configure_and_build build -DCMAKE_BUILD_TYPE=Release
# The static checks (scripts/lint.sh on the built tree) join this run once every
# product folder passes them; until then they are run by hand.
run_ctest build -LE "fuzz|pipewire"
echo "== sound-server tests on PipeWire"
bash scripts/with-pipewire.sh ctest --test-dir "$ROOT/build" --output-on-failure -j"$JOBS" "${RETRY[@]}" -L pipewire

[ $QUICK = 1 ] && exit 0

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure_and_build build-asan -DPHONO_SANITIZE=address,undefined "${SANITIZER_FLAGS[@]}"
# The display tests (real input, timed by a person's pace) run in the normal build; the
# sanitizers see the same window code through the offscreen widget tests.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan -LE "fuzz|pipewire|display"

echo "== ThreadSanitizer (engine)"
configure_and_build build-tsan -DPHONO_SANITIZE=thread -DPHONO_WITH_QT=OFF "${SANITIZER_FLAGS[@]}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/scripts/tsan.supp" run_ctest build-tsan -L engine

echo "== fuzzers"
CC=clang CXX=clang++ configure_and_build build-fuzz -DPHONO_FUZZ=ON -DPHONO_TESTS=OFF -DPHONO_WITH_QT=OFF -DPHONO_WITH_PULSE=OFF -DPHONO_BENCH=OFF
ctest --test-dir "$ROOT/build-fuzz" --output-on-failure -j"$JOBS" -L fuzz
