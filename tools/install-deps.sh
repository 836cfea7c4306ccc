#!/usr/bin/env bash
# Installs what the build and the tests need, and only what is missing: Debian packages
# through apt, the npm dependencies of each package from its committed lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  cmake ninja-build g++ pkg-config gperf git
  # the compiler cache that the Debian package's tree shares with the tests' (see Makefile)
  ccache
  libwebkitgtk-6.0-dev libgtk-4-dev libadwaita-1-dev
  libbrotli-dev libspdlog-dev libfmt-dev nlohmann-json3-dev liburiparser-dev
  libcurl4-openssl-dev libsodium-dev libzip-dev libsecret-1-dev
  libgtest-dev googletest
  clang-16 libclang-rt-16-dev libfuzzer-16-dev llvm-16
  webkit2gtk-driver xvfb xauth xdotool dbus gnome-keyring libsecret-tools
  # xkbcomp: the test display's keyboard (e2e/lib/keymap.xkb)
  x11-xkb-utils
  chromium openssl ca-certificates
  # the font the sandbox draws the map's label glyphs from
  fonts-noto-core
  # signs the updater's test releases
  minisign
  # certutil: the sandbox's tests trust its CA in an NSS database of their own, as Chromium does
  libnss3-tools
  # the accessibility bus and its reader: the desktop tests see the window as a screen reader does;
  # xprop reads what the window tells the desktop (its icon)
  at-spi2-core python3-pyatspi x11-utils
  # the Debian package: build flags and library dependencies, the lint, the registration of
  # the desktop entry (gio shows it)
  dpkg-dev file lintian desktop-file-utils libglib2.0-bin
  # GLib for Debian's Python: the end-to-end tests' stand-in file manager on the session bus
  python3-gi
  # the Windows program: the MinGW-w64 cross compiler and Debian's MinGW zlib, the libraries'
  # source packages (dpkg-source; libsodium's needs autoreconf), Wine to run its tests, NSIS for
  # its installer
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  autoconf automake libtool xz-utils wine wine64 nsis
  # the Windows program's icon (from the UI's PNG) and the check of its resources
  imagemagick python3-pefile
)

missing=()
for package in "${debian_packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get -o Acquire::Retries=3 update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o Acquire::Retries=3 install -y -q --no-install-recommends "${missing[@]}"
fi

if ! command -v node >/dev/null || ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "Node.js 20.19 or newer is needed (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi

# The web view's SDK for the Windows program comes from NuGet through the .NET SDK's client,
# which Debian does not package.
if ! command -v dotnet >/dev/null; then
  echo "The .NET SDK (dotnet, for its NuGet client) is needed to fetch the Windows web view's SDK" >&2
  exit 1
fi

# npm ci only when the installed tree is older than the lock file.
for folder in ui sandbox e2e; do
  [[ -f "$folder/package-lock.json" ]] || continue
  marker="$folder/node_modules/.package-lock.json"
  if [[ ! -f "$marker" || "$folder/package-lock.json" -nt "$marker" ]]; then
    echo "Installing npm dependencies of $folder"
    # A dropped connection to the registry is worth another try; a wrong lock file is not
    # (it fails the same way three times, quickly).
    for attempt in 1 2 3; do
      (cd "$folder" && npm ci --no-audit --no-fund --fetch-retries=4) && break
      ((attempt < 3)) || exit 1
      echo "npm ci of $folder failed (attempt $attempt of 3); trying again" >&2
    done
  fi
done
