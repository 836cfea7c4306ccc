#!/usr/bin/env bash
# The "windows-x86_64" entry of the update manifest for a Windows installer: signs the
# installer with minisign under the trusted comment the program requires
# ("tarnwell-orvane <version> <file name>", the file name as the last segment of its address)
# and prints the manifest with the entry put under "platforms".
#   tools/windows-update-entry.sh <setup.exe> <version> <base address> [<manifest.json>]
# The installer's address is <base address>/<file name of setup.exe>. Without a manifest a new
# one is printed ({"version", "platforms"}); an existing one keeps every other field and entry.
# The secret key: ORVANE_UPDATE_SECRET_KEY, else the sandbox's pair (tools/update-signing-key.sh).
set -euo pipefail
if [[ $# -lt 3 || $# -gt 4 ]]; then
  echo "usage: $0 <setup.exe> <version> <base address> [<manifest.json>]" >&2
  exit 2
fi
setup=$1
version=$2
base=${3%/}
manifest=${4:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
key=${ORVANE_UPDATE_SECRET_KEY:-"$("$here/update-signing-key.sh")/minisign.key"}
name=$(basename "$setup")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# minisign names the file it signs in the untrusted comment only; the trusted one is ours.
minisign -S -s "$key" -m "$setup" -x "$work/signature" -t "tarnwell-orvane $version $name" </dev/null >/dev/null
signature=$(base64 -w0 "$work/signature")
if [[ -n "$manifest" ]]; then
  start=$(cat "$manifest")
else
  start=$(jq -n --arg version "$version" '{version: $version}')
fi
jq --arg url "$base/$name" --arg signature "$signature" --arg version "$version" \
  '.version = $version | .platforms["windows-x86_64"] = {url: $url, signature: $signature}' <<<"$start"
