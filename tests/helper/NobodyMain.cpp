// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Runs the helper tests as nobody. Started as root inside the installed tree
// (with-installed-tree.sh), it first keeps what only root can make: raw
// sockets for the "other process" whose echoes the helper must not hand back
// and for a forger that writes whole IPv4 datagrams, and a copy of the probe
// style plugin that nobody may read, and a process of a second user who
// drives a helper of their own (SecondUser.h). Then it drops to nobody for
// good, and every test runs with an ordinary user's rights.
#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "NobodyRun.h"
#include "SecondUser.h"

namespace {

TNobodyRun gRun;

bool DropToNobody() {
    const uid_t nobody = 65534;
    return setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
           setresuid(nobody, nobody, nobody) == 0;
}

void PrepareAsRoot() {
    const char* prefix = std::getenv("QUORVANE_PREFIX");
    if (!prefix) {
        gRun.Failure = "run through with-installed-tree.sh";
        return;
    }
    // Forked first, so that it holds none of the raw sockets below.
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        gRun.Failure = "cannot make the second user's channel";
        return;
    }
    const pid_t second = fork();
    if (second == 0) {
        close(pair[0]);
        ServeAsSecondUser(pair[1]);
    }
    close(pair[1]);
    if (second < 0) {
        gRun.Failure = "cannot start the second user's process";
        return;
    }
    gRun.SecondUser = pair[0];
    gRun.OtherRawSocket = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    gRun.ForgerRawSocket = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    const int whole = 1;
    if (gRun.OtherRawSocket < 0 || gRun.ForgerRawSocket < 0 ||
        setsockopt(gRun.ForgerRawSocket, IPPROTO_IP, IP_HDRINCL, &whole, sizeof whole) != 0) {
        gRun.Failure = "cannot open the raw sockets of the other process and the forger";
        return;
    }
    namespace fs = std::filesystem;
    const fs::path styles = fs::path(prefix) / "test-plugins" / "styles";
    fs::create_directories(styles);
    fs::copy_file(QUORVANE_PROBE_STYLE, styles / fs::path(QUORVANE_PROBE_STYLE).filename(),
                  fs::copy_options::overwrite_existing);
    for (const fs::path& p : {fs::path(prefix) / "test-plugins", styles})
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    gRun.PluginPath = (fs::path(prefix) / "test-plugins").string();
    const fs::path scratch = fs::path(prefix) / "scratch";
    fs::create_directories(scratch);
    if (chown(scratch.c_str(), 65534, 65534) != 0) gRun.Failure = "cannot hand the scratch folder to nobody";
    gRun.Scratch = scratch.string();
    if (!DropToNobody()) gRun.Failure = "cannot switch to nobody";
}

}  // namespace

const TNobodyRun& NobodyRun() { return gRun; }

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (geteuid() == 0) {
        PrepareAsRoot();
    } else {
        gRun.Failure = "the helper tests start as root to install the helper and switch to nobody";
    }
    return RUN_ALL_TESTS();
}
