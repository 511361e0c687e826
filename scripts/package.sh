#!/usr/bin/env bash
# Builds the client's Debian package from the default build, lists its files
# and checks it: lintian without errors or warnings, the AppStream metadata
# and the desktop entry valid, both programs and both manual pages present.
# Usage: scripts/package.sh   (the package lands in build/default/package/)
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache hits across checkouts in other folders (a CI clone reuses what a
# developer built): paths below the checkout are hashed relative to it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fail() { echo "package: $*" >&2; exit 1; }

bash scripts/install-deps.sh
desktop-file-validate packaging/lanxi-client.desktop || fail "the desktop entry packaging/lanxi-client.desktop does not validate (see above)"
appstreamcli validate --no-net packaging/lanxi-client.metainfo.xml ||
  fail "the AppStream metadata packaging/lanxi-client.metainfo.xml does not validate (see above)"
cmake --preset default >/dev/null || fail "configuring the default preset failed"
# What the package installs; cpack builds nothing more.
cmake --build --preset default -j "$(nproc)" --target lanxi-client lanxi-cli lanxi-docs ||
  fail "building lanxi-client, lanxi-cli and the manual pages failed"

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
for f in ./usr/bin/lanxi-client ./usr/bin/lanxi-cli \
         ./usr/share/man/man1/lanxi-client.1.gz ./usr/share/man/man1/lanxi-cli.1.gz \
         ./usr/share/doc/lanxi-client/copyright ./usr/share/doc/lanxi-client/changelog.gz \
         ./usr/share/applications/com.lanxi_sms.client.desktop \
         ./usr/share/metainfo/com.lanxi_sms.client.metainfo.xml \
         ./usr/share/bash-completion/completions/lanxi-cli \
         ./usr/share/icons/hicolor/scalable/apps/lanxi-client.svg; do
  grep -q " $f\$" <<<"$listing" || fail "$deb lacks $f"
done
depends=$(dpkg-deb --field "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "the package's dependencies do not name the Qt libraries: $depends"
grep -q 'qt6-translations-l10n' <<<"$depends" || fail "the package's dependencies do not name Qt's translations: $depends"

# lintian: any error or warning fails the package (no tag is overridden).
echo "== lintian"
lintian --fail-on error,warning --info "$deb" || fail "lintian finds errors or warnings in $deb (above)"

# Every dependency can be met on this system (a simulation: nothing is installed).
apt-get install --simulate --no-install-recommends "./$deb" >/tmp/lanxi-package-simulate.log 2>&1 ||
  { cat /tmp/lanxi-package-simulate.log; fail "apt cannot install $deb (its dependencies above)"; }
echo "package: $deb"
