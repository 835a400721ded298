#!/bin/sh
# Installs every Debian package that the build, the tests and the tools need.
# Idempotent: asks apt-get only for what is missing.
set -eu

PACKAGES="
  build-essential cmake ninja-build ccache pkg-config clang clang-format clang-tidy libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcurl4-openssl-dev libsqlite3-dev sqlite3 libjpeg62-turbo-dev libpugixml-dev
  libfreetype-dev fonts-dejavu-core
  python3 python3-pyftpdlib iproute2 libc-bin
  libsystemd-dev systemd dpkg-dev file lintian fakeroot desktop-file-utils xvfb xauth
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
  nlohmann-json3-dev python3-prometheus-client chromium
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

echo "Installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
