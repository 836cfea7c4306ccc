#!/usr/bin/env bash
# The sandbox's release-signing key pair: made once, without a password, by minisign.
# The sandbox signs its test releases with the secret half; the sandbox flavour of the
# program is built with the public half. Production releases are signed elsewhere, with the
# same trusted comment that the sandbox gives its releases and that the program requires:
#   minisign -S -s <key> -m <file> -t "tarnwell-orvane <version> <file name>"
# Prints the folder that holds minisign.pub and minisign.key.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="${ORVANE_UPDATE_SIGNING_DIR:-$here/sandbox/.state/update-signing}"
# Builds configured side by side (make test) ask at the same time: one of them makes the pair,
# the others wait for it and read it.
mkdir -p "$(dirname "$folder")"
exec 9>"$folder.lock"
flock 9
if [[ ! -s "$folder/minisign.pub" || ! -s "$folder/minisign.key" ]]; then
  mkdir -p "$folder"
  chmod 700 "$folder"
  rm -f "$folder/minisign.pub" "$folder/minisign.key"
  minisign -G -W -p "$folder/minisign.pub" -s "$folder/minisign.key" >/dev/null
fi
echo "$folder"
