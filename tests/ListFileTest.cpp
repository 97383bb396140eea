// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The list file on real files: exact bytes back, line ends, failures that lose nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "ListFile.h"
#include "RefusedCalls.h"
#include "TempFolder.h"

using Lines = std::vector<std::string>;

TEST(ParseListFile, LineEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"CR LF", "a : 1\r\nb : 2\r\n", {"a : 1", "b : 2"}},
        {"LF only", "a : 1\nb : 2\n", {"a : 1", "b : 2"}},
        {"no final line end", "a : 1\r\nb : 2", {"a : 1", "b : 2"}},
        {"lone CR stays", "a\rb\r\nc\r", {"a\rb", "c\r"}},
        {"CR CR LF keeps one CR", "a\r\r\n", {"a\r"}},
        {"empty line in the middle", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"only a line end", "\r\n", {""}},
        {"empty file", "", {}},
        {"NUL and byte 26 are ordinary",
         std::string("a\0b\x1A"
                     "c\n",
                     6),
         {std::string("a\0b\x1A"
                      "c",
                      5)}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseListFile(c.bytes), c.lines) << c.name;
}

TEST(ListFile, SavedEntriesComeBackByteForByte) {
    TTempFolder folder;
    const std::string path = folder.File("PClist.txt");
    const Lines entries = {
        "pc1 : 192.168.0.1",
        "caf\xC3\xA9 : 10.0.0.1",  // UTF-8
        "b\xE4"
        "ckerei : 10.0.0.2",                                    // Latin-1, not valid UTF-8
        std::string(80, 'x'),                                   // exactly 80 characters
        std::string(255, 'a') + " : " + std::string(255, 'b'),  // the longest Add can build
        "",                                                     // empty entry
        "tab\there : %s%n",
    };
    ASSERT_EQ(SaveListFile(entries, path), "");
    std::string expected;
    for (const auto& entry : entries) expected += entry + "\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
    const TListLoad load = LoadListFile(path);
    EXPECT_EQ(load.Entries, entries);
    EXPECT_EQ(load.Warning, "");
}

TEST(ListFile, EmptyListGivesZeroBytes) {
    TTempFolder folder;
    const std::string path = folder.File("PClist.txt");
    ASSERT_EQ(SaveListFile({}, path), "");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_TRUE(LoadListFile(path).Entries.empty());
}

TEST(ListFile, MissingFileOrFolderOfThatNameIsNoList) {
    TTempFolder folder;
    const TListLoad missing = LoadListFile(folder.File("PClist.txt"));
    EXPECT_TRUE(missing.Entries.empty());
    EXPECT_EQ(missing.Warning, "");
    std::filesystem::create_directory(folder.File("PClist.txt"));
    const TListLoad directory = LoadListFile(folder.File("PClist.txt"));
    EXPECT_TRUE(directory.Entries.empty());
    EXPECT_EQ(directory.Warning, "");
}

TEST(ListFile, UnreadableFileWarnsAndGivesNoList) {
    TTempFolder folder;
    const std::string path = folder.File("PClist.txt");
    ASSERT_EQ(symlink("PClist.txt", path.c_str()), 0);  // a link to itself cannot be opened
    const TListLoad load = LoadListFile(path);
    EXPECT_TRUE(load.Entries.empty());
    EXPECT_NE(load.Warning.find(path), std::string::npos) << load.Warning;
}

TEST(ListFile, FailedSaveNamesTheFileWithItsFolder) {
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Path());
    std::filesystem::create_directory(kListFileName);
    const std::string failure = SaveListFile({"a : 1"});
    EXPECT_EQ(failure.rfind("Could not save the host list \"" + folder.File(kListFileName) + "\": ", 0), 0u) << failure;
    EXPECT_TRUE(std::filesystem::is_directory(kListFileName));
}

TEST(ListFile, SaveThroughASymlinkReplacesTheTargetAndKeepsMode) {
    TTempFolder folder;
    std::filesystem::create_directory(folder.File("lists"));
    const std::string target = folder.File("lists/hosts.txt");
    WriteBytes(target, "old : 1\r\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const std::string link = folder.File("PClist.txt");
    ASSERT_EQ(symlink("lists/hosts.txt", link.c_str()), 0);

    ASSERT_EQ(SaveListFile({"new : 2"}, link), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "new : 2\r\n");
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder.File("lists")), std::filesystem::directory_iterator{}),
        1)
        << "no temporary file is left";
}

namespace {

// Runs ABody in a child process with a private mount namespace, so that the
// file systems it mounts vanish with it. Gives the child's exit status, or -1
// when mount namespaces are out of reach.
int InPrivateMounts(const std::function<int()>& ABody) {
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        _exit(ABody());
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return 100;
    return WEXITSTATUS(status) == 77 ? -1 : WEXITSTATUS(status);
}

}  // namespace

TEST(ListFile, FailedSaveLeavesTheOldFileWhole) {
    TTempFolder folder;
    const std::string mountPoint = folder.File("small");
    std::filesystem::create_directory(mountPoint);
    const std::string oldBytes = "keep : 10.0.0.1\r\nkeep too : 10.0.0.2\r\n";
    Lines big(4000, std::string(200, 'h'));

    // Each check returns 0 when it holds, or the number of the check that failed.
    const int full = InPrivateMounts([&] {
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
        const std::string path = mountPoint + "/PClist.txt";
        WriteBytes(path, oldBytes);
        const std::string failure = SaveListFile(big, path);
        if (failure.find("PClist.txt") == std::string::npos) return 1;
        if (failure.find(std::strerror(ENOSPC)) == std::string::npos) return 2;
        if (ReadBytes(path) != oldBytes) return 3;
        if (std::distance(std::filesystem::directory_iterator(mountPoint), std::filesystem::directory_iterator{}) != 1)
            return 4;  // the temporary file is gone
        return 0;
    });
    if (full == -1) GTEST_SKIP() << "SKIPPED: mounting a small file system needs root";
    EXPECT_EQ(full, 0);

    const int readOnly = InPrivateMounts([&] {
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
        const std::string path = mountPoint + "/PClist.txt";
        WriteBytes(path, oldBytes);
        if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 77;
        const std::string failure = SaveListFile({"new : 1"}, path);
        if (failure.find(std::strerror(EROFS)) == std::string::npos) return 1;
        if (ReadBytes(path) != oldBytes) return 2;
        return 0;
    });
    EXPECT_EQ(readOnly, 0);
}

TEST(ListFileSave, WithoutProcAndInFoldersDeeperThanPathMax) {
    if (!CanSwitchUsers()) GTEST_SKIP() << "SKIPPED: mounting and switching users need root";
    struct Case {
        const char* name;
        bool deep;         // the working folder's path is longer than PATH_MAX
        bool withoutProc;  // /proc is not mounted
        bool noLinkByFd;   // linking a file by its descriptor is refused, as before Linux 6.10 for all but root
        uid_t saver;
    };
    const Case cases[] = {
        {"deep folder, root", true, false, false, 0},
        {"deep folder, ordinary user", true, false, false, kNobody},
        {"without /proc, root", false, true, false, 0},
        {"without /proc, ordinary user", false, true, false, kNobody},
        {"without /proc or linking by descriptor", false, true, true, kNobody},
        {"deep folder without /proc or linking by descriptor", true, true, true, kNobody},
    };
    // About 600 kB: the small file system holds it once, not twice, so that
    // a file written for nothing must be let go before the next is written.
    const Lines entries(3000, std::string(198, 'e'));
    const Lines tooBig(10000, std::string(198, 'b'));
    TTempFolder folder;
    const std::string mountPoint = folder.File("small");
    std::filesystem::create_directory(mountPoint);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> failed = InChild([&]() -> std::string {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0 ||
                chdir(mountPoint.c_str()) != 0)
                return std::string("cannot mount a small file system: ") + std::strerror(errno);
            for (int depth = 0; depth < (c.deep ? 24 : 1); ++depth) {
                const std::string name = std::to_string(depth) + std::string(200, 'd');
                if (mkdir(name.c_str(), 0755) != 0 || chdir(name.c_str()) != 0)
                    return std::string("cannot make the folders: ") + std::strerror(errno);
            }
            char path[PATH_MAX];
            if (c.deep && getcwd(path, sizeof path)) return "the folder is not deeper than PATH_MAX";
            WriteBytes(kListFileName, "old : 10.0.0.1\r\n");
            if (chown(".", c.saver, c.saver) != 0 || chown(kListFileName, c.saver, c.saver) != 0)
                return std::string("chown: ") + std::strerror(errno);
            if (c.withoutProc && umount2("/proc", MNT_DETACH) != 0)
                return std::string("cannot unmount /proc: ") + std::strerror(errno);
            if (c.withoutProc && access("/proc/self/fd", F_OK) == 0) return "/proc is still there";
            return AsUser(c.saver,
                          [&]() -> std::string {
                              if (c.noLinkByFd && !RefuseCallWithFlag(__NR_linkat, 4, AT_EMPTY_PATH, ENOENT))
                                  return "cannot install the system-call filter";
                              const auto leftovers = [] {
                                  return std::distance(std::filesystem::directory_iterator("."),
                                                       std::filesystem::directory_iterator{}) != 1;
                              };
                              const std::string saved = SaveListFile(entries);
                              if (!saved.empty()) return "the save failed: " + saved;
                              if (ReadBytes(kListFileName) != SerializeList(entries))
                                  return "the list is not saved whole";
                              if (leftovers()) return "the save left a file behind";
                              const std::string full = SaveListFile(tooBig);
                              if (full.find(std::strerror(ENOSPC)) == std::string::npos)
                                  return "the save on a full file system says: " + full;
                              // An ordinary user cannot find a path above PATH_MAX through
                              // folders it may not enter: there the name stands alone.
                              const bool named = !c.deep || c.saver == 0;
                              if (named && (full.rfind("Could not save the host list \"" + mountPoint + "/", 0) != 0 ||
                                            full.find(std::string("/") + kListFileName + "\": ") == std::string::npos))
                                  return "the failed save does not name the file with its folder: " + full;
                              if (ReadBytes(kListFileName) != SerializeList(entries)) return "the old list is lost";
                              if (leftovers()) return "the failed save left a file behind";
                              return "";
                          })
                .value_or("the saving process died");
        });
        EXPECT_EQ(failed, "");
    }
}
