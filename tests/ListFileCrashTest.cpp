// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Save killed at any moment leaves the old or the new list whole and no
// temporary file; where the file system has no unnamed files, the save still
// replaces the list whole.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ChildProcess.h"
#include "ListFile.h"
#include "RefusedCalls.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ManyEntries(char AMark) {
    std::vector<std::string> entries;
    for (int i = 0; i < 100000; ++i)
        entries.push_back(std::string(1, AMark) + "host" + std::to_string(i) + " : 10.0.0.1");
    return entries;
}

std::vector<std::string> Leftovers(const std::string& AFolder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(AFolder))
        if (entry.path().filename() != kListFileName) names.push_back(entry.path().filename());
    return names;
}

// Makes every open() with O_TMPFILE in this process fail as on a file system
// that has no unnamed files. False when the filter cannot be installed.
bool RefuseUnnamedFiles() { return RefuseCallWithFlag(__NR_openat, 2, O_TMPFILE & ~O_DIRECTORY, EOPNOTSUPP); }

}  // namespace

TEST(ListFileSave, KilledAtAnyMomentLeavesOneWholeListAndNothingElse) {
    TTempFolder folder;
    const std::string path = folder.File(kListFileName);
    const std::vector<std::string> lists[] = {ManyEntries('a'), ManyEntries('b')};
    const std::string bytes[] = {SerializeList(lists[0]), SerializeList(lists[1])};

    // How long one save takes here, so that the kills fall all over it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SaveListFile(lists[0], path), "");
    const auto saveUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> delayUs(0, std::max<long>(saveUs.count(), 1000));
    constexpr int kKills = 40;
    int killedMidway = 0;
    for (int round = 0; round < kKills; ++round) {
        const std::vector<std::string>& list = lists[(round + 1) % 2];
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(30);
            _exit(SaveListFile(list, path).empty() ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status))
            ++killedMidway;
        else
            EXPECT_EQ(WEXITSTATUS(status), 0) << "a save that ran to its end failed";
        const std::string now = ReadBytes(path);
        ASSERT_TRUE(now == bytes[0] || now == bytes[1]) << "round " << round << ": the list is torn";
    }
    // Only a kill in the instant between naming the new file and the rename
    // can leave a file beside the list; a named temporary file written all
    // along would be left by nearly every kill.
    const std::vector<std::string> left = Leftovers(folder.Path());
    EXPECT_LE(left.size(), 1u) << left.size() << " files left by " << killedMidway << " kills";
    EXPECT_GE(killedMidway, kKills / 4) << "too few kills fell inside a save (one save takes " << saveUs.count()
                                        << " us)";
}

TEST(ListFileSave, WithoutUnnamedFilesStillReplacesWhole) {
    TTempFolder folder;
    const std::string existing = folder.File("existing");
    const std::string fresh = folder.File("fresh");
    fs::create_directory(existing);
    fs::create_directory(fresh);
    WriteBytes(existing + "/" + kListFileName, "old : 10.0.0.1\r\n");
    ASSERT_EQ(chmod((existing + "/" + kListFileName).c_str(), 0604), 0);
    const std::vector<std::string> entries = {"pc1 : 10.0.0.2", "pc2 : 10.0.0.3"};

    const std::optional<std::string> said = InChild([&]() -> std::string {
        umask(027);
        if (!RefuseUnnamedFiles()) return "cannot install the system-call filter";
        if (open(fresh.c_str(), O_TMPFILE | O_WRONLY, 0600) >= 0 || errno != EOPNOTSUPP)
            return "the filter lets O_TMPFILE through";
        return SaveListFile(entries, existing + "/" + kListFileName) +
               SaveListFile(entries, fresh + "/" + kListFileName);
    });
    ASSERT_EQ(said, "");
    for (const auto& [where, mode] : {std::pair{existing, 0604u}, std::pair{fresh, 0640u}}) {
        SCOPED_TRACE(where);
        const std::string path = where + "/" + kListFileName;
        EXPECT_EQ(ReadBytes(path), SerializeList(entries));
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_TRUE(Leftovers(where).empty());
    }
}
