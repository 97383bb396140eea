#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Runs a command in a private network namespace with only loopback up, so that
# tests that send ICMP stay off every real network. Root gets a plain network
# namespace; another user gets one inside a user namespace of its own.
set -euo pipefail
if [ "${1:-}" = "--inside" ]; then
  shift
  ip link set lo up
  exec "$@"
fi
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- "$0" --inside "$@"
fi
exec unshare --map-root-user --net -- "$0" --inside "$@"
