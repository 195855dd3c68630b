#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo service on loopback and opens the
# app against it. Closing the app stops the service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir=$(realpath "${QUOLVA_BUILD_DIR:-build}")
state=$build_dir/demo
rm -f "$state/deployment.json"
bash scripts/demo-service.sh "$build_dir" "$state" > "$build_dir/demo-service.log" 2>&1 &
service=$!
trap 'kill $service 2>/dev/null; wait $service 2>/dev/null' EXIT
for _ in $(seq 150); do
  grep -q 'demo service ready' "$build_dir/demo-service.log" 2>/dev/null && break
  kill -0 $service 2>/dev/null || { cat "$build_dir/demo-service.log"; exit 1; }
  sleep 0.2
done
cat "$build_dir/demo-service.log"
# The demo's servers use certificates of the demo's own CA: the app trusts it through its
# deployment file, and the core library (Go) through SSL_CERT_FILE.
QUOLVA_DEPLOYMENT_FILE=$state/deployment.json SSL_CERT_FILE=$state/ca/ca.pem \
  "$build_dir/bin/quolva" "$@"
