#!/bin/bash
# Builds the Debian package of the app from a build folder:
#
#     bash scripts/build-deb.sh [build folder, default build] [output folder, default the build folder]
#
# It holds the app, its lib/ (the core library, the tunnel helper) and share/ (deployment
# settings, fonts, flags, core data) under /opt/quolva, a desktop entry and the icon, and
# writes quolva_<version>_amd64.deb. The app must have been built first. The deployment file
# packed is the build's; a real installation ships its own in /opt/quolva/share.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$build}
bin="$build/bin"

[ -x "$bin/quolva" ] || { echo "build-deb: $bin/quolva is missing; build the app first" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=\([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "build-deb: no project version in $build/CMakeCache.txt" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
chmod 0755 "$stage"
app="$stage/opt/quolva"
mkdir -p "$app" "$stage/DEBIAN" "$stage/usr/share/applications" "$stage/usr/share/icons/hicolor/scalable/apps"

# The program without its debugging sections, then what it finds beside itself.
objcopy --strip-debug "$bin/quolva" "$app/quolva"
cp -a "$bin/lib" "$bin/share" "$app/"
install -m 0644 "$root/packaging/quolva.desktop" "$stage/usr/share/applications/quolva.desktop"
install -m 0644 "$root/assets/brand/quolva-mark-color.svg" "$stage/usr/share/icons/hicolor/scalable/apps/quolva.svg"
chmod -R u=rwX,go=rX "$stage/opt" "$stage/usr"
chmod 0755 "$app/quolva" "$app/lib/Hollrig/"*

# The shared libraries the program and the core library name, by the packages that hold them.
needed() { objdump -p "$1" | awk '$1 == "NEEDED" {print $2}'; }
libraries=$( (ldd "$app/quolva"; ldd "$app/lib/libcore.so") | awk '$3 ~ /^\// {print $1, $3}' | sort -u)
packages=$(for name in $( (needed "$app/quolva"; needed "$app/lib/libcore.so") | sort -u); do
  path=$(echo "$libraries" | awk -v n="$name" '$1 == n {print $2; exit}')
  [ -n "$path" ] && { dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null; }
done | cut -d: -f1 | sort -u)
# The QML modules and the platform plugins the views load at run time.
packages="$packages qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-shapes
  qml6-module-qtqml-workerscript qml6-module-qt5compat-graphicaleffects qml6-module-qtwebengine
  qml6-module-qtqml qml6-module-qtqml-models qt6-qpa-plugins libqt6svg6 fonts-noto-cjk"
# pkexec runs the install of the next update.
depends="$(echo $packages | tr ' ' '\n' | sort -u | paste -sd, | sed 's/,/, /g'), pkexec | policykit-1"

cat >"$stage/DEBIAN/control" <<CONTROL
Package: quolva
Version: $version
Architecture: amd64
Maintainer: Quolva <maintainers@quolva.invalid>
Section: net
Priority: optional
Depends: $depends
Installed-Size: $(du -sk "$stage/opt" "$stage/usr" | awk '{s += $1} END {print s}')
Description: Quolva VPN client
 A desktop VPN client: sign in, pick a server and connect, through the desktop's
 proxy settings or a tunnel interface.
CONTROL

mkdir -p "$out"
deb="$out/quolva_${version}_amd64.deb"
dpkg-deb --root-owner-group --build "$stage" "$deb" >/dev/null
echo "$deb"
