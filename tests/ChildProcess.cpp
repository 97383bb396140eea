// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<std::string> InChild(const std::function<std::string()>& ABody, int ASeconds) {
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(channel[0]);
        alarm(static_cast<unsigned>(ASeconds) + 5);  // ends it even if this test process is gone
        const std::string text = ABody();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = write(channel[1], text.data() + done, text.size() - done);
            if (wrote <= 0) _exit(1);
            done += static_cast<size_t>(wrote);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ASeconds);
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{channel[0], POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&wait, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        char block[4096];
        const ssize_t got = read(channel[0], block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(block, static_cast<size_t>(got));
    }
    close(channel[0]);
    if (timedOut) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

std::optional<std::string> AsUser(uid_t AUid, const std::function<std::string()>& ABody, int ASeconds) {
    return InChild(
        [&]() -> std::string {
            const gid_t group = static_cast<gid_t>(AUid);
            if (setgroups(0, nullptr) != 0 || setresgid(group, group, group) != 0 || setresuid(AUid, AUid, AUid) != 0)
                return "could not become user " + std::to_string(AUid) + ": " + std::strerror(errno);
            return ABody();
        },
        ASeconds);
}

bool CanSwitchUsers() {
    static const bool can = [] {
        const std::optional<std::string> who = AsUser(kNobody, [] { return std::to_string(geteuid()); });
        return who == std::to_string(kNobody);
    }();
    return can;
}
