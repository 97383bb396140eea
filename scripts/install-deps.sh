#!/usr/bin/env bash
# Installs what building, running and testing Quorvane needs on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/privileges.sh

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libbenchmark-dev
  fonts-liberation fontconfig
  iproute2 nftables util-linux libcap2-bin procps
  xvfb xauth
  dpkg-dev file lintian desktop-file-utils appstream man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

require_root "installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${root_cmd[@]}" apt-get update
"${root_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
