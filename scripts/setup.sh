#!/usr/bin/env bash
# Installs everything the project needs on Debian 12: system packages, then the
# npm assets (fonts and flags). Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git curl ca-certificates
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev qt6-5compat-dev qt6-webengine-dev qt6-tools-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-shapes
  qml6-module-qtqml-workerscript qml6-module-qt5compat-graphicaleffects
  qml6-module-qtwebengine qml6-module-qttest qml6-module-qtqml
  qml6-module-qtquick-dialogs qml6-module-qt-labs-platform
  qml6-module-qtqml-models qml6-module-qtquick-particles libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev nlohmann-json3-dev libssl-dev libbenchmark-dev
  golang-go golang-v2ray-core-dev golang-starlark-dev golang-github-seiflotfy-cuckoofilter-dev
  v2ray geoip-database
  shadowsocks-libev microsocks iperf3 iproute2 dnsutils tcpdump redsocks iptables nftables
  golang-gvisor-gvisor-dev
  fonts-noto-cjk xvfb xauth x11-utils imagemagick
  python3 python3-cryptography python3-fonttools
  clang libclang-rt-14-dev clang-format lld valgrind
)

missing=()
# Node.js may come from elsewhere than Debian; take Debian's npm only when there is none.
command -v npm >/dev/null 2>&1 || packages+=(npm)
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Fonts and flags come from the npm registry; versions are pinned in assets/package.json.
if [ -f assets/package.json ] && [ ! -f assets/node_modules/.installed ]; then
  (cd assets && npm install --no-audit --no-fund --loglevel=error && touch node_modules/.installed)
fi
