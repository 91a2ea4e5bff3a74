#!/usr/bin/env bash
# Installs what building, running and testing need; quick when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev dpkg-dev
  clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libsqlite3-dev sqlite3 libcurl4-openssl-dev libsodium-dev libbrotli-dev brotli libzip-dev zlib1g-dev
  nlohmann-json3-dev libyaml-cpp-dev libfmt-dev libspdlog-dev libicu-dev libre2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool trayer x11-utils imagemagick minisign dbus-daemon dbus-x11 at-spi2-core xdg-utils libglib2.0-bin
  fonts-noto-cjk
)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install
if [ -f "$here/ui/package-lock.json" ]; then
  stamp="$here/ui/node_modules/.lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$here/ui/package-lock.json" "$stamp"; then
    (cd "$here/ui" && npm ci --no-audit --no-fund)
    cp "$here/ui/package-lock.json" "$stamp"
  fi
fi
