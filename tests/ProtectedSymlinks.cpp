// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ProtectedSymlinks.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";

// Only system calls: it also runs in the watcher, a forked child.
int WriteSetting(const char* AValue, size_t ALength) {
    const int fd = open(kSetting, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = write(fd, AValue, ALength) == static_cast<ssize_t>(ALength) ? 0 : errno;
    close(fd);
    return result;
}

}  // namespace

TProtectedSymlinks::TProtectedSymlinks(const char* AValue) {
    char value[16] = {};
    const int fd = open(kSetting, O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd >= 0 ? read(fd, value, sizeof value - 1) : -1;
    if (fd >= 0) close(fd);
    if (got <= 0) {
        FWhy = std::string("cannot read ") + kSetting;
        return;
    }
    FPrevious.assign(value, static_cast<size_t>(got));

    int done[2];
    if (pipe2(done, O_CLOEXEC) != 0) {
        FWhy = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const pid_t watcher = fork();
    if (watcher == 0) {
        // Out of the test's process group and deaf to its signals, so that it
        // outlives a test process that is interrupted or killed.
        setsid();
        signal(SIGINT, SIG_IGN);
        signal(SIGTERM, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        close(done[1]);
        char byte = 0;
        ssize_t got = 0;
        while ((got = read(done[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        if (got != 1) (void)WriteSetting(FPrevious.data(), FPrevious.size());  // the test process died
        _exit(0);
    }
    close(done[0]);
    if (watcher < 0) {
        FWhy = std::string("fork: ") + std::strerror(errno);
        close(done[1]);
        return;
    }
    FWatcher = watcher;
    FDone = done[1];
    if (const int error = WriteSetting(AValue, std::strlen(AValue))) {
        FWhy = std::string("cannot set ") + kSetting + ": " + std::strerror(error);
        Restore();
    }
}

TProtectedSymlinks::~TProtectedSymlinks() { Restore(); }

void TProtectedSymlinks::Restore() {
    if (FWatcher <= 0) return;
    (void)WriteSetting(FPrevious.data(), FPrevious.size());
    (void)!write(FDone, "x", 1);
    close(FDone);
    int status = 0;
    while (waitpid(FWatcher, &status, 0) < 0 && errno == EINTR) {
    }
    FWatcher = -1;
    FDone = -1;
}
