// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The start-up warning: nothing when any ICMP socket is to be had; otherwise
// what is missing, and the exact setcap line for the helper only when root
// alone can change it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "IcmpRights.h"
#include "RootOwnedPath.h"
#include "TempFolder.h"

namespace {

const std::string kHelper = "/usr/local/libexec/quorvane/quorvane-icmp-helper";
const std::string kSetcap = "sudo setcap";

}  // namespace

TEST(IcmpRights, NoWarningWhenAnySocketIsToBeHad) {
    for (const TIcmpAccess access : {TIcmpAccess::Raw, TIcmpAccess::Datagram, TIcmpAccess::Helper}) {
        EXPECT_EQ(IcmpRightsWarning(access, THelperState::Running, kHelper, ""), "");
        EXPECT_EQ(IcmpRightsWarning(access, THelperState::Running, kHelper, "not root's"), "");
    }
}

TEST(IcmpRights, NamesWhatIsMissingAndBothWaysOut) {
    const struct {
        THelperState state;
        const char* missing;
    } cases[] = {
        {THelperState::Missing, "its echo helper is not installed at /usr/local/libexec/quorvane/quorvane-icmp-helper"},
        {THelperState::NoCapability, "its echo helper has no raw-socket capability"},
        {THelperState::Failed, "its echo helper could not be started"},
    };
    for (const auto& c : cases) {
        for (const std::string distrust : {"", "\"/home/eve\" belongs to user 1000, not root"}) {
            SCOPED_TRACE(distrust);
            const std::string text = IcmpRightsWarning(TIcmpAccess::None, c.state, kHelper, distrust);
            EXPECT_NE(text.find(c.missing), std::string::npos) << text;
            EXPECT_NE(text.find("sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\""), std::string::npos)
                << text;
            EXPECT_EQ(text.find("bin/quorvane"), std::string::npos) << "never the window's program: " << text;
            if (distrust.empty()) {
                EXPECT_NE(text.find("    " + kSetcap + " cap_net_raw+p " + kHelper + "\n"), std::string::npos) << text;
            } else {
                EXPECT_EQ(text.find(kSetcap), std::string::npos)
                    << "no setcap line for a helper others can change: " << text;
                EXPECT_NE(text.find("cannot be trusted with a capability: " + distrust), std::string::npos) << text;
                EXPECT_NE(text.find("install Quorvane properly"), std::string::npos) << text;
            }
        }
    }
}

namespace {

struct TTrustCase {
    const char* name;
    const char* helper;   // the helper's path inside the tree below
    const char* because;  // part of the reason it is not trusted; nullptr: trusted
};

bool Folder(const char* APath, mode_t AMode, uid_t AOwner) {
    return mkdir(APath, AMode) == 0 && chown(APath, AOwner, AOwner) == 0 && chmod(APath, AMode) == 0;
}

bool File(const char* APath, mode_t AMode, uid_t AOwner) {
    const int fd = open(APath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, AMode);
    const bool made = fd >= 0 && fchown(fd, AOwner, AOwner) == 0 && fchmod(fd, AMode) == 0;
    if (fd >= 0) close(fd);
    return made;
}

// A file tree in which root's and another user's folders stand side by side:
// everything belongs to root and no one else may write it, except where a
// line says otherwise. Empty, or what could not be made.
std::string BuildTree() {
    constexpr uid_t kEve = 1000;
    for (const char* path :
         {"/usr", "/usr/libexec", "/usr/libexec/quorvane", "/opt", "/home", "/srv", "/srv/q", "/srv/q/libexec"})
        if (!Folder(path, 0755, 0)) return path;
    const bool made = File("/usr/libexec/quorvane/quorvane-icmp-helper", 0755, 0) &&
                      symlink("/usr/libexec", "/usr/lib-link") == 0 &&  // root's link to root's folder
                      Folder("/home/eve", 0755, kEve) &&
                      Folder("/home/eve/libexec", 0755, kEve) &&                  // a copy in eve's tree,
                      File("/home/eve/libexec/quorvane-icmp-helper", 0755, 0) &&  // the file itself root's
                      symlink("/home/eve/libexec", "/opt/eve") == 0 &&            // and root's link into it
                      Folder("/srv/q/libexec/group", 0775, 0) &&                  // writable by its group
                      File("/srv/q/libexec/group/quorvane-icmp-helper", 0755, 0) &&
                      File("/srv/q/libexec/quorvane-icmp-helper", 0757, 0) &&  // writable by all
                      File("/srv/q/libexec/eves-helper", 0755, kEve) && Folder("/tmp", 01777, 0) &&
                      Folder("/tmp/q", 0755, 0) && File("/tmp/q/quorvane-icmp-helper", 0755, 0);
    return made ? std::string() : std::string("the tree: ") + std::strerror(errno);
}

}  // namespace

TEST(IcmpRights, SetcapLineOnlyForAHelperRootAloneCanChange) {
    const TTrustCase cases[] = {
        {"installed by root", "/usr/libexec/quorvane/quorvane-icmp-helper", nullptr},
        {"through root's link to root's folder", "/usr/lib-link/quorvane/quorvane-icmp-helper", nullptr},
        {"with .. in the path", "/usr/libexec/../libexec/quorvane/quorvane-icmp-helper", nullptr},
        {"in another user's tree", "/home/eve/libexec/quorvane-icmp-helper", "\"/home/eve\" belongs to user 1000"},
        {"through root's link into another user's tree", "/opt/eve/quorvane-icmp-helper",
         "\"/home/eve\" belongs to user 1000"},
        {"in a folder its group may write", "/srv/q/libexec/group/quorvane-icmp-helper",
         "\"/srv/q/libexec/group\" may be written by users other than root"},
        {"writable by all", "/srv/q/libexec/quorvane-icmp-helper",
         "\"/srv/q/libexec/quorvane-icmp-helper\" may be written"},
        {"owned by another user", "/srv/q/libexec/eves-helper", "belongs to user 1000"},
        {"below a folder all may write", "/tmp/q/quorvane-icmp-helper", "\"/tmp\" may be written"},
        {"missing", "/usr/libexec/quorvane/none", "\"/usr/libexec/quorvane/none\": No such file or directory"},
        {"a folder", "/usr/libexec/quorvane", "is not a regular file"},
    };
    if (!CanSwitchUsers()) GTEST_SKIP() << "SKIPPED: building another user's tree needs root";
    // The tree is the root of a private mount namespace of its own (chroot),
    // so that every folder above the helper is one the test made.
    TTempFolder base;
    const std::optional<std::string> reasons = InChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", base.Path().c_str(), "tmpfs", 0, "mode=0755,uid=0,gid=0") != 0 ||
            chroot(base.Path().c_str()) != 0 || chdir("/") != 0)
            return std::string("cannot set up the tree: ") + std::strerror(errno);
        if (const std::string failed = BuildTree(); !failed.empty()) return "cannot make " + failed;
        std::string all;
        for (const TTrustCase& c : cases) all += WhyNotRootOwned(c.helper) + "\n";
        return all;
    });
    ASSERT_TRUE(reasons.has_value());
    std::istringstream lines(*reasons);
    for (const TTrustCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        ASSERT_TRUE(std::getline(lines, why)) << *reasons;
        const std::string text = IcmpRightsWarning(TIcmpAccess::None, THelperState::NoCapability, c.helper, why);
        if (!c.because) {
            EXPECT_EQ(why, "");
            EXPECT_NE(text.find(kSetcap + " cap_net_raw+p " + c.helper), std::string::npos) << text;
        } else {
            EXPECT_NE(why.find(c.because), std::string::npos) << why;
            EXPECT_EQ(text.find(kSetcap), std::string::npos) << text;
            EXPECT_NE(text.find("cannot be trusted"), std::string::npos) << text;
        }
    }
}
