#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Idempotent: it asks
# apt only for what is missing, and runs `apt-get update` once, before the first install.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-multimedia-dev
  libzip-dev nlohmann-json3-dev
  zip unzip
  dpkg-dev  # cpack -G DEB finds the package's dependencies with dpkg-shlibdeps
  xvfb xauth openbox  # openbox frames the windows of the whole-window screenshots
  ccache  # the build uses it when present
  libsmbclient-dev samba smbclient iproute2  # drives on an SMB server; tests start smbd in namespaces
  libgmime-3.0-dev libcurl4-openssl-dev  # Internet messages and SMTP
  python3-aiosmtpd s-nail  # tests: an SMTP server on loopback, a mail program that submits
  lintian  # the Debian package test
  dbus-daemon x11-utils  # the notifier's tests: a session bus of their own, the window class (xwininfo)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
