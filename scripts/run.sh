#!/usr/bin/env bash
# Installs what is missing, builds, installs Quorvane (to /usr/local, with the
# echo helper that holds the raw-socket capability, a desktop entry and an
# icon) and starts it as the user who typed the command. apt-get and the
# install ask for sudo when not root.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quorvane quorvane-icmp-helper
prefix=${QUORVANE_PREFIX:-/usr/local}
if [ "$(id -u)" -eq 0 ]; then
  cmake --install build --prefix "$prefix"
else
  sudo cmake --install build --prefix "$prefix"
fi
exec "$prefix/bin/quorvane" "$@"
