// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// What the helper does with its rights: the raw sockets are opened with
// cap_net_raw raised for those calls, then every capability goes for good
// and only the few system calls the main loop needs stay allowed.

// Sets no_new_privs: nothing this process runs can gain rights. False on failure.
bool ForbidNewPrivileges();

// socket(AF_INET, SOCK_RAW, IPPROTO_ICMP), or with AF_INET6 the raw
// ICMPv6 socket, with cap_net_raw effective until the capabilities are
// dropped. The descriptor, or -1 with errno set.
int OpenRawIcmpSocket(int AFamily);

// Clears the effective, permitted and inheritable sets and the ambient set.
// False when the kernel refused: the helper must then not go on.
bool DropAllCapabilities();

// Installs a seccomp filter that kills the process on any system call but
// those the main loop makes. False when it could not be installed.
bool AllowOnlyEchoCalls();
