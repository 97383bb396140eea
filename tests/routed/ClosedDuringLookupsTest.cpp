// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The window closed while Ping All waits for names that a name server never
// answers: the process ends within a second of the close, whatever lookups
// are still under way. The window runs as a program of its own (ClosingWindow)
// in a mount namespace where the system's resolver asks only the silent name
// server of with-router.sh, which runs this test as root.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TempFolder.h"

namespace {

using TClock = std::chrono::steady_clock;

// 10.50.2.53 drops what it is sent: each lookup waits for the resolver's
// time-out, 2 attempts of 5 s.
const char* const kResolvConf = "nameserver 10.50.2.53\noptions timeout:5 attempts:2\n";
// Nothing but the hosts file and that name server may answer.
const char* const kNsswitch = "hosts: files dns\n";
const char* const kHosts = "127.0.0.1 localhost\n";

// Counts the lookups this namespace sends to the silent name server.
const char* const kCounter = R"(table ip quorvane_lookups {
  chain output {
    type filter hook output priority 0; policy accept;
    ip daddr 10.50.2.53 udp dport 53 counter
  }
}
)";

int Shell(const std::string& ACommand) { return std::system(ACommand.c_str()); }

long LookupsSent() {
    FILE* listing = popen("nft list table ip quorvane_lookups", "r");
    if (!listing) return -1;
    std::string text;
    char block[512];
    for (size_t got; (got = fread(block, 1, sizeof block, listing)) > 0;) text.append(block, got);
    pclose(listing);
    std::smatch packets;
    if (!std::regex_search(text, packets, std::regex(R"(counter packets (\d+))"))) return -1;
    return std::stol(packets[1]);
}

// Starts the window's program in a mount namespace of its own, where the
// files of AFolder stand in for the resolver's configuration, with its
// output into a pipe; its pid, and the pipe's end to read in AOutput.
pid_t StartWindow(const TTempFolder& AFolder, const std::vector<std::string>& AEntries, int& AOutput) {
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return -1;
    }
    if (child > 0) {
        close(channel[1]);
        AOutput = channel[0];
        return child;
    }
    dup2(channel[1], STDOUT_FILENO);
    const std::string bind =
        "mount --bind \"$1/resolv.conf\" /etc/resolv.conf && mount --bind \"$1/nsswitch.conf\" /etc/nsswitch.conf "
        "&& mount --bind \"$1/hosts\" /etc/hosts && shift && exec \"$@\"";
    std::vector<std::string> args = {
        "unshare", "--mount",      "--propagation",        "private", "--", "sh", "-c", bind,
        "sh",      AFolder.Path(), QUORVANE_CLOSING_WINDOW};
    args.insert(args.end(), AEntries.begin(), AEntries.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Reads AOutput until the program says it closed its window, up to ALimit.
bool AwaitClose(int AOutput, TClock::duration ALimit) {
    const TClock::time_point deadline = TClock::now() + ALimit;
    std::string text;
    while (text.find("closed\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0) return false;
        pollfd wait{AOutput, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char block[256];
        const ssize_t got = read(AOutput, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        text.append(block, static_cast<size_t>(got));
    }
    return true;
}

// Waits up to ALimit for AChild to end; its wait status, or -1 when it was
// still running and has been killed.
int AwaitExit(pid_t AChild, TClock::duration ALimit) {
    const TClock::time_point deadline = TClock::now() + ALimit;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(AChild, &status, WNOHANG);
        if (ended == AChild) return status;
        if (ended < 0 && errno != EINTR) return -1;
        if (TClock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(AChild, SIGKILL);
    while (waitpid(AChild, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

}  // namespace

TEST(ClosedDuringLookups, ProcessEndsWithinASecondOfTheClose) {
    if (!std::getenv("QUORVANE_EXPECT_SOCKET")) GTEST_SKIP() << "SKIPPED: run through with-router.sh";
    if (geteuid() != 0) GTEST_SKIP() << "SKIPPED: a mount namespace of its own needs root";
    TTempFolder folder;
    WriteBytes(folder.File("resolv.conf"), kResolvConf);
    WriteBytes(folder.File("nsswitch.conf"), kNsswitch);
    WriteBytes(folder.File("hosts"), kHosts);
    WriteBytes(folder.File("counter.nft"), kCounter);
    ASSERT_EQ(Shell("nft -f " + folder.File("counter.nft")), 0);

    // A silent host first: the run waits for its time-out before its first
    // pump, in which the close comes, while the names behind it, looked up
    // ahead, are still being resolved (several lookups at a time, each for
    // about 10 s).
    std::vector<std::string> entries = {"silent : 10.50.2.3"};
    for (int i = 1; i <= 8; ++i) entries.push_back("name : host" + std::to_string(i) + ".quorvane.test");
    int output = -1;
    const pid_t window = StartWindow(folder, entries, output);
    ASSERT_GT(window, 0);
    const bool closed = AwaitClose(output, std::chrono::seconds(20));
    const TClock::time_point closedAt = TClock::now();
    const int status = AwaitExit(window, std::chrono::seconds(closed ? 30 : 1));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - closedAt).count();
    close(output);

    ASSERT_TRUE(closed) << "the window did not close";
    ASSERT_NE(status, -1) << "the process still ran 30 s after the close";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_GT(LookupsSent(), 0) << "the names were looked up at the silent name server";
    EXPECT_LT(ms, 1000) << "from the close to the process's end";
}
