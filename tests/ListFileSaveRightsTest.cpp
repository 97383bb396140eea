// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Save as an ordinary user: it follows a symbolic link in a shared folder only
// where fs.protected_symlinks would, whatever that setting is, leaves a list
// file the user may not write alone, and gives a new file the user's umask.
// Root ignores mode bits, so these run as nobody.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "ListFile.h"
#include "ProtectedSymlinks.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65533;
const std::string kNotes = "the victim's own notes\n";
const std::vector<std::string> kEntries = {"planted : 127.0.0.1"};

std::set<std::string> Names(const std::string& AFolder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(AFolder)) names.insert(entry.path().filename());
    return names;
}

struct stat StatOf(const std::string& APath) {
    struct stat info {};
    EXPECT_EQ(lstat(APath.c_str(), &info), 0) << APath;
    return info;
}

void MakeFolder(const std::string& APath, mode_t AMode, uid_t AOwner) {
    ASSERT_EQ(mkdir(APath.c_str(), 0700), 0) << APath;
    ASSERT_EQ(chown(APath.c_str(), AOwner, AOwner), 0);
    ASSERT_EQ(chmod(APath.c_str(), AMode), 0);
}

void MakeFile(const std::string& APath, const std::string& ABytes, mode_t AMode, uid_t AOwner) {
    WriteBytes(APath, ABytes);
    ASSERT_EQ(chown(APath.c_str(), AOwner, AOwner), 0);
    ASSERT_EQ(chmod(APath.c_str(), AMode), 0);
}

// A temporary folder that other users may enter.
class ListFileSaveAsUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CanSwitchUsers()) GTEST_SKIP() << "SKIPPED: switching to an ordinary user needs root";
        ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    }
    // Loads the list from inside AFolder, the way the window loads
    // "PClist.txt": its entries, each followed by "|", then the warning.
    std::string LoadFrom(uid_t AUser, const std::string& AFolder) {
        const std::optional<std::string> loaded = AsUser(AUser, [&] {
            if (chdir(AFolder.c_str()) != 0) return std::string("chdir: ") + std::strerror(errno);
            const TListLoad load = LoadListFile();
            std::string text;
            for (const std::string& entry : load.Entries) text += entry + "|";
            return load.Warning.empty() ? text : text + "warning: " + load.Warning;
        });
        return loaded.value_or("the loading process died");
    }
    // Saves the list from inside AFolder, the way the window saves "PClist.txt".
    std::string SaveFrom(uid_t AUser, const std::string& AFolder) {
        const std::optional<std::string> said = AsUser(AUser, [&] {
            if (chdir(AFolder.c_str()) != 0) return std::string("chdir: ") + std::strerror(errno);
            return SaveListFile(kEntries);
        });
        return said.value_or("the saving process died");
    }
    TTempFolder root;
};

}  // namespace

// The rule fs.protected_symlinks applies, kept whatever the setting says:
// in a sticky folder that all may write, only the user's own links and the
// folder owner's are followed, by the load and by Save.
TEST_F(ListFileSaveAsUser, FollowsALinkInASharedFolderOnlyWhenItIsTheUsersOrTheFolderOwners) {
    struct Case {
        const char* name;
        bool sharedFolder;  // the link lies in a sticky world-writable folder like /tmp, else in the user's own
        uid_t linkOwner;
        uid_t saver;
        bool dangling;  // the link points at a file that does not exist yet
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a shared folder", true, kOtherUser, kNobody, false, false},
        {"another user's link in a shared folder, saved by root", true, kOtherUser, 0, false, false},
        {"another user's dangling link in a shared folder", true, kOtherUser, kNobody, true, false},
        {"the user's own link in a shared folder", true, kNobody, kNobody, false, true},
        {"the shared folder's owner's link", true, 0, kNobody, false, true},
        {"the user's own link in the user's own folder", false, kNobody, kNobody, false, true},
        {"the user's own dangling link in the user's own folder", false, kNobody, kNobody, true, true},
    };
    for (const char* setting : {"1", "0"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", fs.protected_symlinks " + setting);
            TTempFolder caseRoot;
            ASSERT_EQ(chmod(caseRoot.Path().c_str(), 0755), 0);
            const std::string victim = caseRoot.File("victim");
            MakeFolder(victim, 0700, kNobody);
            const std::string notes = victim + "/notes";
            MakeFile(notes, kNotes, 0600, kNobody);
            const std::string target = c.dangling ? victim + "/new.txt" : notes;
            const std::string folder = caseRoot.File("here");
            if (c.sharedFolder)
                MakeFolder(folder, 01777, 0);
            else
                MakeFolder(folder, 0755, kNobody);
            const std::string link = folder + "/" + kListFileName;
            ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
            ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

            std::string loaded;
            std::string said;
            {
                TProtectedSymlinks protection(setting);
                if (!protection.Active()) GTEST_SKIP() << "SKIPPED: " << protection.Why();
                loaded = LoadFrom(c.saver, folder);
                said = SaveFrom(c.saver, folder);
            }

            std::set<std::string> victimFiles = {"notes"};
            if (c.followed) {
                EXPECT_EQ(loaded, c.dangling ? "" : "the victim's own notes|");
                EXPECT_EQ(said, "");
                EXPECT_EQ(ReadBytes(target), SerializeList(kEntries));
                if (c.dangling) victimFiles.insert("new.txt");
            } else {
                EXPECT_NE(loaded.find(std::string("warning: Could not read the host list \"") + kListFileName + "\""),
                          std::string::npos)
                    << loaded;
                EXPECT_EQ(loaded.find("notes"), std::string::npos) << "nothing of the target is shown: " << loaded;
                for (const std::string& text : {loaded, said}) {
                    EXPECT_NE(text.find(std::strerror(EACCES)), std::string::npos) << text;
                    EXPECT_NE(text.find("symbolic link that belongs to another user"), std::string::npos) << text;
                }
                EXPECT_NE(said.find("\"" + link + "\""), std::string::npos) << said;
            }
            if (!c.followed || c.dangling) {
                EXPECT_EQ(ReadBytes(notes), kNotes);
                EXPECT_EQ(StatOf(notes).st_uid, kNobody);
                EXPECT_EQ(StatOf(notes).st_mode & 07777, 0600u);
            }
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), target);
            EXPECT_EQ(Names(folder), std::set<std::string>{kListFileName}) << "no temporary file is left";
            EXPECT_EQ(Names(victim), victimFiles);
        }
    }
}

TEST_F(ListFileSaveAsUser, LeavesAListFileTheUserMayNotWriteAlone) {
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool saved;
    };
    const Case cases[] = {
        {"read-only, owned by root", 0, 0444, false},
        {"read-only, owned by the user", kNobody, 0444, false},
        {"another user's, writable by all", 0, 0666, true},
        {"the user's own, writable", kNobody, 0640, true},
    };
    const std::string oldBytes = "old : 10.0.0.1\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = root.File("home");
        fs::remove_all(folder);
        MakeFolder(folder, 0755, kNobody);  // the user may write the folder: renaming over the file would work
        const std::string path = folder + "/" + kListFileName;
        MakeFile(path, oldBytes, c.mode, c.owner);

        const std::string said = SaveFrom(kNobody, folder);

        const struct stat after = StatOf(path);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        if (c.saved) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(ReadBytes(path), SerializeList(kEntries));
            EXPECT_EQ(after.st_uid, kNobody) << "a saved file belongs to the saver";
        } else {
            EXPECT_NE(said.find("\"" + path + "\""), std::string::npos) << said;
            EXPECT_NE(said.find(std::strerror(EACCES)), std::string::npos) << said;
            EXPECT_EQ(ReadBytes(path), oldBytes);
            EXPECT_EQ(after.st_uid, c.owner);
        }
        EXPECT_EQ(Names(folder), std::set<std::string>{kListFileName}) << "no temporary file is left";
    }
}

TEST(ListFileSave, NewFileTakesTheUmask) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    const Case cases[] = {{022, 0644}, {027, 0640}, {002, 0664}, {077, 0600}};
    for (const Case& c : cases) {
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "umask " << std::oct << c.umask << (throughLink ? ", through a link" : ""));
            TTempFolder folder;
            const std::string path = folder.File(kListFileName);
            const std::string file = throughLink ? folder.File("lists.txt") : path;
            if (throughLink) {
                ASSERT_EQ(symlink("lists.txt", path.c_str()), 0);
            }
            const std::optional<std::string> said = InChild([&] {
                umask(c.umask);
                return SaveListFile(kEntries, path);
            });
            EXPECT_EQ(said, "");
            EXPECT_EQ(ReadBytes(file), SerializeList(kEntries));
            EXPECT_EQ(StatOf(file).st_mode & 07777, c.mode);
        }
    }
}

namespace {

// Another user who, until told to stop or for at most ASeconds, keeps
// swapping the name AName between nothing and a link into AInto, each time to
// a new name there. Runs in a child process as AUser.
class TLinkSwapper {
public:
    TLinkSwapper(uid_t AUser, const std::string& AName, const std::string& AInto, int ASeconds) {
        int stop[2];
        if (pipe2(stop, O_CLOEXEC) != 0) return;
        FChild = fork();
        if (FChild == 0) {
            close(stop[1]);
            alarm(static_cast<unsigned>(ASeconds) + 5);
            const gid_t group = static_cast<gid_t>(AUser);
            if (setgroups(0, nullptr) != 0 || setresgid(group, group, group) != 0 ||
                setresuid(AUser, AUser, AUser) != 0)
                _exit(1);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ASeconds);
            pollfd told{stop[0], POLLIN, 0};
            for (long i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
                if (i % 64 == 0 && poll(&told, 1, 0) != 0) break;
                const std::string target = AInto + "/planted-" + std::to_string(i);
                // Mostly missing, so that the save finds nothing there and
                // goes on to create it; the link comes and goes in between.
                (void)symlink(target.c_str(), AName.c_str());
                (void)unlink(AName.c_str());
                for (int pause = static_cast<int>(i % 64); pause > 0; --pause) sched_yield();
            }
            _exit(0);
        }
        close(stop[0]);
        FStop = stop[1];
    }
    ~TLinkSwapper() {
        if (FStop >= 0) close(FStop);
        if (FChild > 0) {
            int status = 0;
            while (waitpid(FChild, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    TLinkSwapper(const TLinkSwapper&) = delete;
    TLinkSwapper& operator=(const TLinkSwapper&) = delete;
    bool Running() const { return FChild > 0; }

private:
    pid_t FChild = -1;
    int FStop = -1;  // closed to tell the child to stop
};

}  // namespace

// The user's own list file is a link to a missing file in a sticky folder
// that all may write. Another user swaps that missing name between nothing
// and links into a folder only the user may enter, while the user saves again
// and again: no file ever appears there, and each save either writes the list
// whole or is refused.
TEST_F(ListFileSaveAsUser, ALinkSwappedInDuringSavesCreatesNothingWhereItPoints) {
    constexpr int kSaves = 2000;
    constexpr int kSeconds = 5;
    for (const uid_t saver : {kNobody, uid_t{0}}) {
        SCOPED_TRACE(testing::Message() << "saved by user " << saver);
        TTempFolder caseRoot;
        ASSERT_EQ(chmod(caseRoot.Path().c_str(), 0755), 0);
        const std::string shared = caseRoot.File("shared");
        MakeFolder(shared, 01777, 0);
        const std::string privateFolder = caseRoot.File("private");
        MakeFolder(privateFolder, 0700, saver);
        const std::string link = shared + "/" + kListFileName;
        ASSERT_EQ(symlink("list.txt", link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), saver, saver), 0);

        std::optional<std::string> said;
        {
            // The kernel follows the other user's links here too: only our own rule stands.
            TProtectedSymlinks protection("0");
            if (!protection.Active()) GTEST_SKIP() << "SKIPPED: " << protection.Why();
            TLinkSwapper swapper(kOtherUser, shared + "/list.txt", privateFolder, kSeconds + 1);
            ASSERT_TRUE(swapper.Running());
            said = AsUser(saver, [&]() -> std::string {
                if (chdir(shared.c_str()) != 0) return std::string("chdir: ") + std::strerror(errno);
                int saved = 0;
                int refused = 0;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
                for (int i = 0; i < kSaves && std::chrono::steady_clock::now() < deadline; ++i) {
                    // The list saved last time is the user's own: the other user cannot swap it, so it goes.
                    struct stat there {};
                    if (lstat("list.txt", &there) == 0 && there.st_uid == geteuid() && S_ISREG(there.st_mode))
                        (void)unlink("list.txt");
                    const std::string failure = SaveListFile(kEntries);
                    if (!failure.empty()) {
                        ++refused;
                        if (lstat("list.txt", &there) == 0 && there.st_uid == geteuid())
                            return "refused save " + std::to_string(i) + " left a file behind: " + failure;
                        continue;
                    }
                    ++saved;
                    // Saved: the file the link leads to holds the whole list, and it is the user's.
                    if (lstat("list.txt", &there) != 0 || !S_ISREG(there.st_mode) || there.st_uid != geteuid())
                        return "save " + std::to_string(i) + " said it saved, but list.txt is not the user's file";
                    if (ReadBytes("list.txt") != SerializeList(kEntries))
                        return "save " + std::to_string(i) + " did not save the list whole";
                }
                std::printf("%d saved, %d refused\n", saved, refused);
                std::fflush(stdout);
                return saved + refused > 0 ? std::string() : std::string("no save ran");
            });
        }
        EXPECT_EQ(said, "");
        EXPECT_EQ(Names(privateFolder), std::set<std::string>{}) << "files appeared in the private folder";
        EXPECT_TRUE(fs::is_symlink(link));
        for (const std::string& name : Names(shared))
            EXPECT_TRUE(name == kListFileName || name == "list.txt") << "left in the shared folder: " << name;
    }
}
