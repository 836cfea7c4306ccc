#!/usr/bin/env bash
# Builds the Windows x86-64 static libraries that the shell links, from Debian's
# own source packages, and restores the WebView2 SDK from NuGet.
#
#   tools/windows/build-deps.sh [prefix]      (default: build/windows/deps)
#
# The versions are pinned in tools/windows/sources.txt; apt fetches them from a
# deb-src entry of this script's own (the host's apt configuration is left alone)
# and checks them against the signed archive, dpkg-source unpacks them with
# Debian's patches. Every library is stamped with its version and its recipe, so
# a second run does nothing. Libraries that do not need each other build at once.
#
# The prefix gets include/, lib/ (static archives), lib/pkgconfig, lib/cmake and
# share/cmake, and nuget/microsoft.web.webview2/<version>; its .work folder holds
# the downloads, sources, build trees, logs and the compiler cache.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
prefix=$(realpath -m "${1:-$repo/build/windows/deps}")
work="$prefix/.work"
stamps="$prefix/.stamps"
triplet=x86_64-w64-mingw32
toolchain="$repo/shell/cmake/mingw-w64.cmake"
pins="$repo/tools/windows/sources.txt"
webview2_project="$repo/tools/windows/webview2-sdk/WebView2Sdk.csproj"
jobs=$(nproc)

# library -> libraries it is built against (besides zlib from the MinGW sysroot)
declare -A needs=([spdlog]="fmt" [curl]="brotli nghttp2")

declare -A package version
libraries=()
while read -r library source_package pinned_version; do
  [[ -z "$library" || "$library" == \#* ]] && continue
  libraries+=("$library")
  package[$library]=$source_package
  version[$library]=$pinned_version
done <"$pins"

log() { printf '[build-deps] %s\n' "$*" >&2; }

# ---------------------------------------------------------------- shared steps

# Debian's apt, with a source list and state of this script's own: the deb-src
# twins of the host's Debian entries (same mirrors, same archive keyring).
apt_options=(
  -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
  -o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::State::Lists=$work/apt/lists"
  -o "Dir::Cache=$work/apt/cache"
  -o "APT::Sandbox::User=root"
)

write_source_entries() {
  mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
  local entries="$work/apt/sources.list.d/debian-src.sources"
  : >"$entries"
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] || continue
    # deb822 stanzas signed with Debian's archive key, turned into deb-src.
    awk 'BEGIN { RS = ""; FS = "\n" }
         /debian-archive-keyring/ { s = $0; sub(/Types:[^\n]*/, "Types: deb-src", s); print s "\n" }' \
      "$file" >>"$entries"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    # One-line entries: "deb [options] uri suite components" -> deb-src.
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' /etc/apt/sources.list \
      >"$work/apt/sources.list.d/debian-src.list"
  fi
  if [[ ! -s "$entries" && ! -s "$work/apt/sources.list.d/debian-src.list" ]]; then
    log "no Debian entry in the host's apt sources to take a deb-src entry from"
    return 1
  fi
}

# Fetches the pinned source packages of the given libraries into $work/downloads.
download_sources() {
  local wanted=() library
  for library in "$@"; do
    [[ -f "$(dsc_of "$library")" ]] || wanted+=("${package[$library]}=${version[$library]}")
  done
  ((${#wanted[@]})) || return 0
  write_source_entries
  log "fetching ${wanted[*]}"
  apt-get "${apt_options[@]}" -q update >"$work/logs/apt-update.log" 2>&1 ||
    { cat "$work/logs/apt-update.log" >&2; return 1; }
  mkdir -p "$work/downloads"
  (cd "$work/downloads" && apt-get "${apt_options[@]}" -q source --download-only "${wanted[@]}") \
    >"$work/logs/apt-source.log" 2>&1 || { cat "$work/logs/apt-source.log" >&2; return 1; }
}

dsc_of() {
  local library=$1
  # The .dsc file name carries no epoch.
  echo "$work/downloads/${package[$library]}_${version[$library]#*:}.dsc"
}

# Unpacks a library's source package with Debian's patches applied; prints its folder.
unpack() {
  local library=$1 folder="$work/src/$1"
  rm -rf "$folder"
  mkdir -p "$work/src"
  dpkg-source -x "$(dsc_of "$library")" "$folder" >&2
  echo "$folder"
}

# The recipe's fingerprint: the pinned version, the library's build function,
# the shared steps it uses and the toolchain file.
recipe_of() {
  local library=$1
  {
    echo "${package[$library]} ${version[$library]}"
    declare -f "build_${library//-/_}" cmake_build make_pc_static
    cat "$toolchain"
  } | sha256sum | cut -d' ' -f1
}

is_current() { [[ -f "$stamps/$1" && "$(cat "$stamps/$1")" == "$(recipe_of "$1")" ]]; }

compilers_with_cache() {
  if command -v ccache >/dev/null; then
    export CCACHE_DIR="$work/ccache"
    cmake_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cc_launcher="ccache "
  else
    cmake_launcher=()
    cc_launcher=""
  fi
}

# Configures, builds and installs a CMake project into the prefix as static libraries.
cmake_build() {
  local library=$1 source=$2
  shift 2
  local build="$work/build/$library"
  rm -rf "$build"
  cmake -S "$source" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DORVANE_WINDOWS_DEPS="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_TESTING=OFF \
    "${cmake_launcher[@]}" \
    "$@"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

# A static link needs what a .pc file keeps in its private fields: fold them into
# the public ones (pkg_check_modules reads those), and add the given C flags.
make_pc_static() {
  local pc="$prefix/lib/pkgconfig/$1" cflags=${2:-}
  local libs_private requires_private
  libs_private=$(sed -n 's/^Libs\.private:[[:space:]]*//p' "$pc")
  # curl already lists them in Libs for a static build.
  if grep -qF -- "$libs_private" <(grep '^Libs:' "$pc"); then libs_private=""; fi
  requires_private=$(sed -n 's/^Requires\.private:[[:space:]]*//p' "$pc")
  sed -i -e '/^Libs\.private:/d' -e '/^Requires\.private:/d' \
    -e "s|^Libs:.*|& ${libs_private//|/\\|}|" \
    -e "s|^Cflags:.*|& ${cflags}|" "$pc"
  if [[ -n "$requires_private" ]]; then
    if grep -q '^Requires:' "$pc"; then
      sed -i "s|^Requires:.*|&, ${requires_private}|" "$pc"
    else
      echo "Requires: ${requires_private}" >>"$pc"
    fi
  fi
}

# ------------------------------------------------------------------ libraries

build_brotli() {
  cmake_build brotli "$1" -DBROTLI_DISABLE_TESTS=ON
  # Brotli builds both kinds; keep the archives under the names the .pc files link.
  local part
  for part in common dec enc; do
    mv -f "$prefix/lib/libbrotli$part-static.a" "$prefix/lib/libbrotli$part.a"
    rm -f "$prefix/lib/libbrotli$part.dll.a" "$prefix/bin/libbrotli$part.dll"
    make_pc_static "libbrotli$part.pc"
  done
  rm -f "$prefix/bin/brotli.exe"
}

build_uriparser() {
  cmake_build uriparser "$1" \
    -DURIPARSER_BUILD_DOCS=OFF -DURIPARSER_BUILD_TESTS=OFF -DURIPARSER_BUILD_TOOLS=OFF
  make_pc_static liburiparser.pc -DURI_STATIC_BUILD
}

build_libsodium() {
  local source=$1
  (
    cd "$source"
    autoreconf -fi
    # No -fstack-protector: with MinGW it needs libssp in every program that links.
    ./configure --host="$triplet" --prefix="$prefix" --libdir="$prefix/lib" \
      --enable-static --disable-shared --disable-ssp --disable-dependency-tracking \
      CC="${cc_launcher}$triplet-gcc-posix"
    make -j "$jobs"
    make install
  )
  rm -f "$prefix/lib/libsodium.la"
  make_pc_static libsodium.pc -DSODIUM_STATIC
}

build_fmt() {
  cmake_build fmt "$1" -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON
}

build_spdlog() {
  cmake_build spdlog "$1" \
    -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_SHARED=OFF \
    -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_BUILD_BENCH=OFF -DSPDLOG_INSTALL=ON
  make_pc_static spdlog.pc
}

build_nlohmann_json() {
  cmake_build nlohmann-json "$1" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

build_nghttp2() {
  cmake_build nghttp2 "$1" \
    -DENABLE_LIB_ONLY=ON -DENABLE_STATIC_LIB=ON -DENABLE_SHARED_LIB=OFF \
    -DENABLE_DOC=OFF -DWITH_LIBXML2=OFF -DWITH_JEMALLOC=OFF \
    -DHAVE_CLOCK_GETTIME=OFF
  # (MinGW has both clock_gettime and GetTickCount64, and with both this version
  # leaves its fallback clock undefined: GetTickCount64 it is.)
  make_pc_static libnghttp2.pc -DNGHTTP2_STATICLIB
}

build_curl() {
  # TLS through Schannel and the Windows certificate store (no CA file of the
  # build host baked in); HTTP/2 through nghttp2; gzip/deflate (zlib) and brotli
  # content encodings; NTLM and Negotiate through SSPI; IDN through Windows;
  # UTF-8 file names (cookie and CA files) through the wide Windows API.
  cmake_build curl "$1" \
    -DBUILD_CURL_EXE=OFF -DCURL_ENABLE_EXPORT_TARGET=ON -DENABLE_MANUAL=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_WINDOWS_SSPI=ON \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DCURL_ZLIB=ON \
    -DCURL_BROTLI=ON \
    -DBROTLICOMMON_LIBRARY="$prefix/lib/libbrotlicommon.a" \
    -DBROTLIDEC_LIBRARY="$prefix/lib/libbrotlidec.a;$prefix/lib/libbrotlicommon.a" \
    -DUSE_NGHTTP2=ON -DCMAKE_C_FLAGS=-DNGHTTP2_STATICLIB \
    -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=ON -DENABLE_UNICODE=ON \
    -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
    -DCURL_DISABLE_LDAP=ON -DENABLE_THREADED_RESOLVER=ON
  make_pc_static libcurl.pc -DCURL_STATICLIB
}

build_libzip() {
  cmake_build libzip "$1" \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  make_pc_static libzip.pc -DZIP_STATIC
}

build_googletest() {
  cmake_build googletest "$1" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

# Builds one library unless its stamp is current; its output goes to its log,
# which is printed when it fails.
build_one() {
  local library=$1 logfile="$work/logs/$1.log"
  if is_current "$library"; then
    return 0
  fi
  log "building $library ${version[$library]}"
  local started=$SECONDS
  if ! (
    set -euo pipefail
    source=$(unpack "$library")
    "build_${library//-/_}" "$source"
  ) >"$logfile" 2>&1; then
    log "$library failed; its log ($logfile):"
    cat "$logfile" >&2
    return 1
  fi
  recipe_of "$library" >"$stamps/$library"
  grep -qx "$library" "$prefix/READY" 2>/dev/null || echo "$library" >>"$prefix/READY"
  log "$library done in $((SECONDS - started)) s"
}

# Runs build_one for every library, each as soon as the libraries it needs are done.
build_all() {
  declare -A state=() library_of=()
  local library dependency ready running=0 failed=0 finished status
  for library in "${libraries[@]}"; do state[$library]=waiting; done
  while :; do
    if ((!failed)); then
      for library in "${libraries[@]}"; do
        [[ ${state[$library]} == waiting ]] || continue
        ready=1
        for dependency in ${needs[$library]:-}; do
          [[ ${state[$dependency]} == done ]] || ready=0
        done
        ((ready)) || continue
        build_one "$library" &
        library_of[$!]=$library
        state[$library]=running
        running=$((running + 1))
      done
    fi
    ((running)) || break
    status=0
    wait -n -p finished || status=$?
    running=$((running - 1))
    library=${library_of[$finished]}
    if ((status == 0)); then
      state[$library]=done
    else
      state[$library]=failed
      failed=1
    fi
  done
  ((!failed)) || return 1
  for library in "${libraries[@]}"; do
    if [[ ${state[$library]} != done ]]; then
      log "$library was not built: it needs ${needs[$library]}"
      return 1
    fi
  done
}

# -------------------------------------------------------------- WebView2 SDK

webview2_version() {
  sed -n 's/.*Include="Microsoft\.Web\.WebView2" Version="\([^"]*\)".*/\1/p' "$webview2_project"
}

restore_webview2_sdk() {
  local sdk_version
  sdk_version=$(webview2_version)
  local sdk="$prefix/nuget/microsoft.web.webview2/$sdk_version"
  [[ -f "$sdk/build/native/include/WebView2.h" ]] && return 0
  log "restoring the WebView2 SDK $sdk_version"
  # Restored from a copy, so that the repository's tree gets no obj/ folder.
  local project="$work/webview2-sdk"
  rm -rf "$project"
  mkdir -p "$project"
  cp "$webview2_project" "$project/"
  local started=$SECONDS
  if ! DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$project/$(basename "$webview2_project")" --packages "$prefix/nuget" \
    >"$work/logs/webview2-sdk.log" 2>&1; then
    log "the WebView2 SDK restore failed; its log:"
    cat "$work/logs/webview2-sdk.log" >&2
    return 1
  fi
  log "WebView2 SDK restored in $((SECONDS - started)) s: $sdk"
}

# ----------------------------------------------------------------------- main

mkdir -p "$prefix" "$work/logs" "$stamps"
exec 9>"$prefix/.lock"
if ! flock -n 9; then
  log "another build is using $prefix; waiting for it"
  flock 9
fi

compilers_with_cache
# Wine runs whatever a configure step wants to run (the toolchain's emulator).
export WINEPREFIX="${WINEPREFIX:-$work/wine-prefix}"

stale=()
for library in "${libraries[@]}"; do
  is_current "$library" || stale+=("$library")
done
if ((${#stale[@]})); then
  download_sources "${stale[@]}"
  build_all
fi
restore_webview2_sdk
log "all libraries are in $prefix"
