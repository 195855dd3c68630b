#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir=${QUOLVA_BUILD_DIR:-build}
cd "$build_dir"
# Half the cores: several tests run real proxy servers and timers, and a loaded machine
# makes those slow. A test that fails is run once more, and fails the run only if it
# fails again.
jobs=$(( $(nproc) / 2 )); [ "$jobs" -ge 2 ] || jobs=2
ctest --output-on-failure --parallel "$jobs" --repeat until-pass:2 "$@"
