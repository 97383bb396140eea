// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The installed tree as an ordinary user meets it: the window's program holds
// no capability, and a style plugin loaded into it cannot open a raw socket;
// the helper links only the C and C++ runtime, refuses to be run by hand, and
// leaves neither an orphan nor a zombie.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "HelperChannel.h"
#include "HelperProcess.h"
#include "HelperTransport.h"
#include "IdException.h"
#include "NobodyRun.h"
#include "ProcessOps.h"

namespace {

std::string Prefix() { return (std::filesystem::path(OwnProgramFolder()) / "..").lexically_normal().string(); }

std::string Output(const std::string& ACommand) {
    std::string text;
    if (FILE* pipe = popen((ACommand + " 2>&1").c_str(), "r")) {
        char buffer[512];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

bool Gone(pid_t APid) { return kill(APid, 0) != 0 && errno == ESRCH; }

// Waits up to ALimit for a child (or an orphan handed to us) to end; its status.
std::optional<int> AwaitExit(pid_t APid, std::chrono::milliseconds ALimit) {
    const auto end = std::chrono::steady_clock::now() + ALimit;
    for (;;) {
        int status = 0;
        if (waitpid(APid, &status, WNOHANG) == APid) return status;
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Waits until a child has ended, leaving it to be collected.
bool AwaitEnd(pid_t APid) {
    for (int i = 0; i < 500; ++i) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(APid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == APid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(InstalledTree, OnlyTheHelperHoldsACapability) {
    REQUIRE_NOBODY_RUN();
    EXPECT_EQ(Output("getcap " + Prefix() + "/bin/quorvane"), "");
    EXPECT_NE(Output("getcap " + InstalledHelper()).find("cap_net_raw=p"), std::string::npos);
}

TEST(InstalledTree, HelperLinksNothingButTheRuntime) {
    REQUIRE_NOBODY_RUN();
    // The helper is built without sanitizers even in the sanitizer build, so
    // the list is the same in both.
    const std::set<std::string> runtime = {"linux-vdso.so.1",      "libstdc++.so.6", "libm.so.6",
                                           "libgcc_s.so.1",        "libc.so.6",      "ld-linux-x86-64.so.2",
                                           "ld-linux-aarch64.so.1"};
    std::istringstream lines(Output("ldd " + InstalledHelper()));
    std::string line;
    int libraries = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        name = std::filesystem::path(name).filename().string();
        EXPECT_TRUE(runtime.count(name)) << "links " << line;
        ++libraries;
    }
    EXPECT_GE(libraries, 2);
}

TEST(InstalledTree, HelperRunByHandPrintsUsageAndExits2) {
    REQUIRE_NOBODY_RUN();
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(errors[1], 2);
        char* const arguments[] = {const_cast<char*>("quorvane-icmp-helper"), nullptr};
        char* const environment[] = {nullptr};
        execve(InstalledHelper().c_str(), arguments, environment);
        _exit(127);
    }
    close(errors[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(errors[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(text.rfind("usage: ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(InstalledTree, HelperEndsWithItsChannelAndIsCollected) {
    REQUIRE_NOBODY_RUN();
    {
        THelperChannel channel;
        ASSERT_TRUE(channel.Start());
        const pid_t helper = channel.ProcessId();
        ASSERT_GT(helper, 0);
        channel.Stop();
        EXPECT_TRUE(Gone(helper)) << "ended and collected: no zombie";

        // One that was killed between exchanges is collected when the next
        // order finds it gone; the order after that starts another.
        ASSERT_TRUE(channel.Start());
        const pid_t killed = channel.ProcessId();
        ASSERT_EQ(kill(killed, SIGKILL), 0);
        ASSERT_TRUE(AwaitEnd(killed));
        const TIpv4Address loopback{127, 0, 0, 1};
        THelperTransport lost(channel);
        EXPECT_THROW(lost.Send(loopback, EchoRequest(1, 1), 1000), EIdSocketError);
        EXPECT_TRUE(Gone(killed));
        THelperTransport next(channel);
        next.Send(loopback, EchoRequest(1, 2), 1000);
        EXPECT_GT(channel.ProcessId(), 0);
        EXPECT_NE(channel.ProcessId(), killed);
    }

    // A window process that dies without cleaning up: its helper sees the
    // channel close and ends by itself. As subreaper this test inherits it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int ids[2];
    ASSERT_EQ(pipe(ids), 0);
    const pid_t window = fork();
    ASSERT_GE(window, 0);
    if (window == 0) {
        THelperChannel channel;
        const pid_t helper = channel.Start() ? channel.ProcessId() : -1;
        (void)!write(ids[1], &helper, sizeof helper);
        _exit(0);  // no destructors: as a crash leaves it
    }
    pid_t helper = -1;
    ASSERT_EQ(read(ids[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    ASSERT_GT(helper, 0);
    waitpid(window, nullptr, 0);
    const auto status = AwaitExit(helper, std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value()) << "the helper outlived its window";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    (void)prctl(PR_SET_CHILD_SUBREAPER, 0);
    close(ids[0]);
    close(ids[1]);
}

TEST(InstalledTree, StylePluginInTheWindowCannotOpenARawSocket) {
    REQUIRE_NOBODY_RUN();
    const std::string report = NobodyRun().Scratch + "/probe-report";
    std::filesystem::remove(report);
    const std::string window = Prefix() + "/bin/quorvane";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string pluginPath = "QT_PLUGIN_PATH=" + NobodyRun().PluginPath;
        const std::string reportPath = "QUORVANE_PROBE_REPORT=" + report;
        const std::string home = "HOME=" + NobodyRun().Scratch;
        char* const environment[] = {const_cast<char*>(pluginPath.c_str()),
                                     const_cast<char*>("QT_STYLE_OVERRIDE=quorvaneprobe"),
                                     const_cast<char*>("QT_QPA_PLATFORM=offscreen"),
                                     const_cast<char*>(reportPath.c_str()),
                                     const_cast<char*>(home.c_str()),
                                     nullptr};
        char* const arguments[] = {const_cast<char*>(window.c_str()), nullptr};
        if (chdir(NobodyRun().Scratch.c_str()) != 0) _exit(126);
        execve(window.c_str(), arguments, environment);
        _exit(127);
    }
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(report);
        std::getline(in, text);
        if (!text.empty() && text.find("done") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_NE(text.find("done"), std::string::npos) << "the plugin did not run in the window: " << text;
    EXPECT_NE(text.find("raw=refused"), std::string::npos) << text;
}
