#!/usr/bin/env bash
# Builds and signs a release's update package for the web host.
#
#   scripts/sign-release.sh VERSION EXECUTABLE PRIVATE_KEY.pem [OUT_DIR] [NAME]
#
# VERSION     the release's dotted version, e.g. 6.7 (what the clients will compare)
# EXECUTABLE  the built client of that version
# PRIVATE_KEY the release's Ed25519 key (openssl genpkey -algorithm ed25519 -out release-key.pem);
#             keep it off the build machines and out of any repository
# OUT_DIR     where the three files go (default: ./release)
# NAME        the executable's name inside the package (default: lanxi-client)
#
# Writes OUT_DIR/岚汐客户端.zip (the executable and the version entry VERSION),
# OUT_DIR/岚汐客户端.zip.sig (the Ed25519 signature of the whole archive, 64 raw
# bytes) and OUT_DIR/ys.txt (the version file, GBK), and prints the public key
# in hex: the value of -DLANXI_UPDATE_KEY for release builds, or of
# [security] updateKey.
set -euo pipefail
if [ $# -lt 3 ]; then
  sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
version=$1 executable=$2 key=$3 out=${4:-release} name=${5:-lanxi-client}
if ! [[ $version =~ ^[0-9]{1,9}(\.[0-9]{1,9}){0,7}$ ]]; then
  echo "sign-release: '$version' is no dotted version such as 6.7" >&2
  exit 2
fi
[ -f "$executable" ] || { echo "sign-release: no executable $executable" >&2; exit 2; }
[ -f "$key" ] || { echo "sign-release: no key $key" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp "$executable" "$staging/$name"
chmod 0755 "$staging/$name"
printf '%s\n' "$version" > "$staging/VERSION"
package="$out/岚汐客户端.zip"
rm -f "$package" "$package.sig"
(cd "$staging" && zip -q -X "$package.tmp" "$name" VERSION)
mv "$package.tmp" "$package"
openssl pkeyutl -sign -inkey "$key" -rawin -in "$package" -out "$package.sig"
# "版本号:" in GBK, then the version.
printf '\xb0\xe6\xb1\xbe\xba\xc5:%s' "$version" > "$out/ys.txt"
openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
echo
