#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Run by with-router.sh as root: gives the client namespace a second interface
# up with a link-local address (x0, fe80::5, without duplicate address
# detection; its peer x1 is up without one), so that c0 is no longer the only
# interface that can carry a link-local address without a zone, then runs
# PROGRAM.
#
# usage: second-link.sh PROGRAM [ARGS...]
set -euo pipefail
ip link add x0 type veth peer name x1
ip link set dev x0 addrgenmode none
ip link set dev x1 addrgenmode none
ip link set x0 up
ip link set x1 up
ip -6 addr add fe80::5/64 dev x0 nodad
exec "$@"
