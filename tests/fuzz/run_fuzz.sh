#!/usr/bin/env bash
# Builds the fuzz targets with clang in <build dir> and runs each for <seconds>
# (default 30) from the seed corpus. Exit 77 (skipped) when clang or libFuzzer is missing.
# Usage: run_fuzz.sh <build dir> [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?build dir}
seconds=${2:-30}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run_fuzz: clang++ not found, skipping"
  exit 77
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer -o /dev/null - >/dev/null 2>&1; then
  echo "run_fuzz: clang++ cannot link libFuzzer (libclang-rt missing?), skipping"
  exit 77
fi

mkdir -p "$out"
if [ ! -f "$out/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$out/configure.log" 2>&1 || { cat "$out/configure.log"; exit 1; }
fi
cmake --build "$out" --target fuzz_share_link fuzz_subscription fuzz_preference_file fuzz_backend_answers \
  fuzz_custom_config >"$out/build.log" 2>&1 ||
  { tail -50 "$out/build.log"; exit 1; }

status=0
run() {
  local target=$1 seeds=$2 max_len=$3
  local corpus="$out/corpus/$target"
  mkdir -p "$corpus" "$out/artifacts"
  echo "run_fuzz: $target for ${seconds}s"
  # Leak checks stay off: Qt keeps process-wide caches alive until exit on purpose.
  if ! ASAN_OPTIONS=detect_leaks=0 "$out/bin/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=4096 -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" \
    "$corpus" "$seeds" >"$out/$target.log" 2>&1; then
    tail -60 "$out/$target.log"
    status=1
  else
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)" "$out/$target.log" || true
  fi
}
run fuzz_share_link "$here/seeds/share_link" 4096
run fuzz_subscription "$here/seeds/subscription" 65536
run fuzz_preference_file "$here/seeds/preference_file" 16384
run fuzz_backend_answers "$here/seeds/backend_answers" 65536
run fuzz_custom_config "$here/seeds/custom_config" 16384
exit $status
