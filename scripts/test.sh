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
log=ctest-run.log
status=0
ctest --output-on-failure --parallel "$jobs" --repeat until-pass:2 "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}

# The second run hides a flaky test: name those that passed only then (a test that
# failed twice is in ctest's own list above). This does not fail the run.
second_run=$(awk '
  /^ *Start +[0-9]+: / { started[$NF]++ }
  /Test +#[0-9]+: / && / Passed / { for (i = 1; i < NF; i++) if ($i ~ /^#[0-9]+:$/) passed[$(i + 1)] = 1 }
  END { for (name in started) if (started[name] > 1 && passed[name]) print name }' "$log" | sort)
if [ -n "$second_run" ]; then
  echo
  echo "Passed only on a second run (flaky, look into them):"
  printf '  %s\n' $second_run
else
  echo "No test needed a second run."
fi
exit "$status"
