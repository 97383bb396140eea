// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "FloodProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

TFloodProcess::TFloodProcess(const std::string& AProgram, const std::vector<std::string>& AArguments) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        FFailure = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(AProgram.c_str()));
    for (const auto& argument : AArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // posix_spawn starts the child from this thread, so it shares the
    // thread's network namespace.
    const int spawned = posix_spawn(&FPid, AProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    FStdout = out[0];
    FStderr = err[0];
    if (spawned != 0) {
        FPid = -1;
        FFailure = "cannot start " + AProgram + ": " + std::strerror(spawned);
    }
}

TFloodProcess::~TFloodProcess() {
    if (FPid > 0) {
        kill(FPid, SIGKILL);
        Reap(0);
    }
    if (FStdout >= 0) close(FStdout);
    if (FStderr >= 0) close(FStderr);
}

void TFloodProcess::Reap(int AOptions) {
    int status = 0;
    pid_t done;
    do {
        done = waitpid(FPid, &status, AOptions);
    } while (done < 0 && errno == EINTR);
    if (done == FPid) {
        FPid = -1;
        FStatus = status;
    }
}

bool TFloodProcess::WaitStarted(int AMilliseconds) {
    if (FPid <= 0) return false;
    pollfd entry{FStdout, POLLIN, 0};
    if (poll(&entry, 1, AMilliseconds) <= 0) return false;
    char mark = 0;
    return read(FStdout, &mark, 1) == 1 && mark == 'S';
}

bool TFloodProcess::Running() {
    if (FPid > 0) Reap(WNOHANG);
    return FPid > 0;
}

bool TFloodProcess::Finish(int AMilliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMilliseconds);
    while (Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (FPid > 0) {
        kill(FPid, SIGKILL);
        Reap(0);
        FReport = "killed: still running after " + std::to_string(AMilliseconds) + " ms\n";
    }
    // The report is short: it fits the pipe, so the child never blocked on it.
    char block[4096];
    ssize_t got;
    while ((got = read(FStderr, block, sizeof block)) > 0) FReport.append(block, static_cast<size_t>(got));
    return WIFEXITED(FStatus) && WEXITSTATUS(FStatus) == 0;
}
