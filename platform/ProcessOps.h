// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Starting and reaping a child process, over POSIX. No shell, no environment.
#include <string>
#include <sys/types.h>

// A connected pair of local sequenced-packet sockets, close-on-exec; false
// with errno set.
bool OpenRecordPair(int AHandles[2]);

// Starts APath with AChannel as its standard input and no other open
// descriptor, an empty environment and default signal handling. The child's
// id, or -1 with errno set (ENOENT when there is no such program).
pid_t SpawnWithChannel(const std::string& APath, int AChannel);

// Waits for the child to end and collects it, so that it leaves no zombie.
void ReapChild(pid_t AChild);

// Sends the child SIGKILL (it is still to be collected).
void KillChild(pid_t AChild);

// The folder of the running program (from /proc/self/exe); "" when unknown.
std::string OwnProgramFolder();
