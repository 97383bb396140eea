// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ProcessOps.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

bool OpenRecordPair(int AHandles[2]) { return socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, AHandles) == 0; }

pid_t SpawnWithChannel(const std::string& APath, int AChannel) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // dup2 clears close-on-exec on the copy; everything from 1 up is closed.
    int result = posix_spawn_file_actions_adddup2(&actions, AChannel, 0);
    if (result == 0) result = posix_spawn_file_actions_addclosefrom_np(&actions, 1);
    sigset_t signals;
    sigemptyset(&signals);
    if (result == 0) result = posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    if (result == 0) result = posix_spawnattr_setsigdefault(&attributes, &signals);
    if (result == 0) result = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    std::string name = APath.substr(APath.rfind('/') + 1);
    char* const arguments[] = {name.data(), nullptr};
    char* const environment[] = {nullptr};
    if (result == 0) result = posix_spawn(&child, APath.c_str(), &actions, &attributes, arguments, environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        errno = result;
        return -1;
    }
    return child;
}

void ReapChild(pid_t AChild) {
    while (waitpid(AChild, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void KillChild(pid_t AChild) { (void)kill(AChild, SIGKILL); }

std::string OwnProgramFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return {};
    std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}
