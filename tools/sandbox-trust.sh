#!/usr/bin/env bash
# Makes the system and the user's browsers trust the sandbox's local certificate authority,
# or takes that trust back again; never on its own, only when asked:
#
#   tools/sandbox-trust.sh trust     # make trust-sandbox
#   tools/sandbox-trust.sh untrust   # make untrust-sandbox
#   tools/sandbox-trust.sh status    # read-only; exit 0 when the system store trusts the CA
#
# Where the trust goes:
#   - the system store: /usr/local/share/ca-certificates/tarnwell-sandbox.crt and
#     update-ca-certificates (as root, through sudo otherwise); WebKitGTK, curl and most
#     programs read it;
#   - the NSS databases of the user (certutil from libnss3-tools, installed when missing):
#     Chromium's $HOME/.pki/nssdb (created when missing) and every Firefox profile's
#     cert9.db under ~/.mozilla/firefox; Chromium and Firefox do not read the system store.
# The undo removes exactly that file and the certificates of that nickname, and a Chromium
# database only when the trust step created it and it holds nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."

state_dir=${SANDBOX_STATE_DIR:-$PWD/sandbox/.state}
ca_file=$state_dir/ca.pem
system_file=/usr/local/share/ca-certificates/tarnwell-sandbox.crt
nickname="Tarnwell Sandbox CA"
chromium_db=$HOME/.pki/nssdb
# The folders that the trust step created for Chromium's database, so that the undo may
# remove them again.
created_list=$state_dir/created-by-trust

as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "changing the system store needs root: run this as root or install sudo" >&2
    return 1
  fi
}

# The sandbox's own code makes the CA when it is missing, and makes it anew when it is one an
# older sandbox made (ten years, no name constraints) or near its end: only a CA limited to
# localhost, 127.0.0.1 and ::1, for a year, is ever trusted.
ensure_ca() {
  [[ -f "$ca_file" ]] || echo "Creating the sandbox's certificate authority in $state_dir"
  (cd sandbox && node scripts/start.mjs --prepare-state --state-dir "$state_dir") >/dev/null
}

# The system store holds a sandbox CA, but not the current one (an older sandbox's).
system_has_other_ca() {
  [[ -f "$system_file" ]] && ! cmp -s "$ca_file" "$system_file"
}

ensure_certutil() {
  command -v certutil >/dev/null && return 0
  local status
  status=$(dpkg-query -W -f='${Status}' libnss3-tools 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    echo "Installing Debian package: libnss3-tools (certutil)"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libnss3-tools
  fi
}

# Every NSS database of the user that exists: Chromium's and each Firefox profile's.
nss_databases() {
  [[ -f "$chromium_db/cert9.db" ]] && echo "$chromium_db"
  local profile
  for profile in "$HOME"/.mozilla/firefox/*/; do
    [[ -f "$profile/cert9.db" ]] && echo "${profile%/}"
  done
  return 0
}

nss_has_ours() {
  certutil -d "sql:$1" -L -n "$nickname" >/dev/null 2>&1
}

# Deletes every certificate of our nickname (a CA made again would add a second one).
nss_remove_ours() {
  local db=$1 removed=0
  while nss_has_ours "$db" && ((removed < 20)); do
    certutil -d "sql:$db" -D -n "$nickname"
    removed=$((removed + 1))
  done
  return 0
}

system_trusts() {
  [[ -f "$ca_file" && -f /etc/ssl/certs/ca-certificates.crt ]] || return 1
  # A self-signed CA verifies against the bundle only when the bundle holds it.
  openssl verify -no-CApath -no-CAstore -CAfile /etc/ssl/certs/ca-certificates.crt "$ca_file" >/dev/null 2>&1
}

trust() {
  ensure_ca
  if [[ -f "$system_file" ]] && cmp -s "$ca_file" "$system_file" && system_trusts; then
    echo "system store: trusts the sandbox CA already"
  elif system_has_other_ca; then
    echo "system store: replacing the older sandbox CA in $system_file"
    as_root install -D -m 0644 "$ca_file" "$system_file"
    as_root update-ca-certificates --fresh >/dev/null
  else
    echo "system store: adding $system_file"
    as_root install -D -m 0644 "$ca_file" "$system_file"
    as_root update-ca-certificates >/dev/null
  fi

  ensure_certutil
  if [[ ! -f "$chromium_db/cert9.db" ]]; then
    echo "Chromium: creating $chromium_db"
    local folder
    for folder in "$(dirname "$chromium_db")" "$chromium_db"; do
      if [[ ! -d "$folder" ]]; then
        mkdir -m 0700 "$folder"
        echo "$folder" >>"$created_list"
      fi
    done
    certutil -d "sql:$chromium_db" -N --empty-password
    echo "$chromium_db/cert9.db" >>"$created_list"
  fi
  local db
  while read -r db; do
    nss_remove_ours "$db"
    certutil -d "sql:$db" -A -t "C,," -n "$nickname" -i "$ca_file"
    echo "NSS database $db: trusts the sandbox CA"
  done < <(nss_databases)
  echo "Restart a running browser to pick up the change. Undo: make untrust-sandbox"
}

untrust() {
  if [[ -e "$system_file" ]]; then
    echo "system store: removing $system_file"
    as_root rm -f "$system_file"
    as_root update-ca-certificates --fresh >/dev/null
  else
    echo "system store: nothing of the sandbox in it"
  fi

  if command -v certutil >/dev/null; then
    local db
    while read -r db; do
      if nss_has_ours "$db"; then
        nss_remove_ours "$db"
        echo "NSS database $db: sandbox CA removed"
      fi
    done < <(nss_databases)
    remove_created_database
  fi
  rm -f "$created_list"
}

# The database that the trust step created goes too, unless something else is in it now;
# then the folders it created, if they are empty.
remove_created_database() {
  [[ -f "$created_list" ]] || return 0
  if grep -qxF "$chromium_db/cert9.db" "$created_list" && [[ -f "$chromium_db/cert9.db" ]]; then
    # certutil -L prints a header of four lines, then one line per certificate.
    [[ -z "$(certutil -d "sql:$chromium_db" -L | tail -n +5)" ]] || return 0
    rm -f "$chromium_db"/{cert9.db,key4.db,pkcs11.txt}
    echo "Chromium: removed the empty database $chromium_db that the trust step created"
  fi
  local folder
  tac "$created_list" | while read -r folder; do
    if [[ -d "$folder" ]]; then rmdir --ignore-fail-on-non-empty "$folder"; fi
  done
  return 0
}

status() {
  local trusted=0
  if system_trusts; then
    echo "system store: trusts the sandbox CA"
  elif system_has_other_ca; then
    echo "system store: trusts an older sandbox CA, not the current one; \`make trust-sandbox\` replaces it, \`make untrust-sandbox\` removes it"
    trusted=1
  else
    echo "system store: does not trust the sandbox CA"
    trusted=1
  fi
  if command -v certutil >/dev/null; then
    local db
    while read -r db; do
      if nss_has_ours "$db"; then echo "NSS database $db: trusts it"; else echo "NSS database $db: does not trust it"; fi
    done < <(nss_databases)
  fi
  return "$trusted"
}

case "${1:-}" in
  trust) trust ;;
  untrust) untrust ;;
  status) status ;;
  *)
    echo "usage: $0 trust|untrust|status" >&2
    exit 2
    ;;
esac
