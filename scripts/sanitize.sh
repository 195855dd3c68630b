#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (and the check of a
# floating-point value converted to an integer type that cannot hold it, which g++ leaves out
# of "undefined") into a folder of its own (build-sanitize/, or $QUOLVA_SANITIZE_BUILD_DIR) and
# runs the tests there; any argument goes to ctest (e.g. -L nodes, -R tst_share_links). Not
# part of the CI command: the instrumented suite takes several times as long.
#
# A sanitizer report fails its test: the process stops at the first one. The suppressions
# in scripts/sanitize/ name third-party code only, each with the reason.
#
# The tests that take the local proxy ports or start Xvfb (labels engine, dashboard, e2e,
# shots) run after the others, under the lock that the other test runs on this machine
# take too.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=${QUOLVA_SANITIZE_BUILD_DIR:-build-sanitize}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUOLVA_SANITIZE=address,undefined,float-cast-overflow -DQUOLVA_BUILD_BENCH=OFF "${launcher[@]}"
fi
jobs=$(( $(nproc) / 2 )); [ "$jobs" -ge 2 ] || jobs=2
cmake --build "$build_dir" --parallel "$jobs"

supp=$source_dir/scripts/sanitize
# detect_leaks: leaks are reported when a test process exits. detect_stack_use_after_return:
# a coroutine that keeps a reference to its caller's stack is caught. The Go core's runtime
# installs its own signal handlers after the sanitizer's; allow_user_segv_handler keeps them.
asan=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1
asan=$asan:check_initialization_order=1:allow_user_segv_handler=1
# Mesa's software GL driver (the tests in X windows) is unloaded at exit, before the
# leak check, which then takes the tables it still held for leaks of unnamed code.
# Kept loaded, they are reachable and need no suppression.
mesa_driver=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
if [ -f "$mesa_driver" ]; then
  export LD_PRELOAD=$mesa_driver${LD_PRELOAD:+:$LD_PRELOAD}
  asan=$asan:verify_asan_link_order=0
fi
export ASAN_OPTIONS=$asan:suppressions=$supp/asan.supp
export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp

cd "$build_dir"
shared='^(engine|dashboard|e2e|shots)$'
status=0
ctest --output-on-failure --parallel "$jobs" -LE "$shared" "$@" || status=$?
flock /tmp/quolva-ports.lock ctest --output-on-failure --parallel "$jobs" -L "$shared" "$@" || status=$?
exit "$status"
