#!/usr/bin/env bash
# Builds the client's Debian package from the default build and lists its files.
# Usage: scripts/package.sh   (the package lands in build/default/package/)
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "package: $*" >&2; exit 1; }

bash scripts/install-deps.sh
desktop-file-validate packaging/lanxi-client.desktop || fail "the desktop entry packaging/lanxi-client.desktop does not validate (see above)"
cmake --preset default >/dev/null || fail "configuring the default preset failed"
cmake --build --preset default -j "$(nproc)" --target lanxi-client || fail "building lanxi-client failed"

out=build/default/package
rm -rf "$out"
if ! cpack --config build/default/CPackConfig.cmake -B "$out" -G DEB; then
  for log in $(find "$out" -name '*.log' 2>/dev/null); do echo "== $log"; cat "$log"; done
  fail "cpack could not build the Debian package (logs above)"
fi
deb=$(find "$out" -maxdepth 1 -name 'lanxi-client_*.deb' | head -n 1)
[ -n "$deb" ] || fail "cpack reported success but left no lanxi-client_*.deb in $out"

dpkg-deb --info "$deb"
echo "== files of $deb"
dpkg-deb --contents "$deb"
listing=$(dpkg-deb --contents "$deb")
for f in ./usr/bin/lanxi-client ./usr/share/applications/lanxi-client.desktop \
         ./usr/share/icons/hicolor/scalable/apps/lanxi-client.svg; do
  grep -q " $f\$" <<<"$listing" || fail "$deb lacks $f"
done
depends=$(dpkg-deb --field "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "the package's dependencies do not name the Qt libraries: $depends"
grep -q 'qt6-translations-l10n' <<<"$depends" || fail "the package's dependencies do not name Qt's translations: $depends"
# Every dependency can be met on this system (a simulation: nothing is installed).
apt-get install --simulate --no-install-recommends "./$deb" >/tmp/lanxi-package-simulate.log 2>&1 ||
  { cat /tmp/lanxi-package-simulate.log; fail "apt cannot install $deb (its dependencies above)"; }
echo "package: $deb"
