#!/usr/bin/env bash
# Installs what is missing, builds, and starts the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir=${QUOLVA_BUILD_DIR:-build}
exec "$build_dir/bin/quolva" "$@"
