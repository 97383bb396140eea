// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The load reads a list file only as far as the size it had when it was
// opened, and refuses one larger than any host list.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "ListFile.h"
#include "TempFolder.h"

namespace {

const std::string kEarly = "early : 10.0.0.1";
const std::string kLate = "late : 10.0.0.2";
constexpr int kLateBlocks = 16;

// About a megabyte of late lines.
std::string LateBlock() {
    std::string block;
    while (block.size() < (1u << 20)) block += kLate + "\r\n";
    return block;
}

// Another process that appends kLateBlocks blocks of lines to a file, starting
// the moment the file is first read.
class TLateWriter {
public:
    explicit TLateWriter(const std::string& APath) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        FChild = fork();
        if (FChild == 0) {
            alarm(60);
            const int events = inotify_init1(IN_CLOEXEC);
            const int file = open(APath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (events < 0 || file < 0 || inotify_add_watch(events, APath.c_str(), IN_ACCESS) < 0) _exit(1);
            (void)!write(ready[1], "r", 1);
            char event[sizeof(inotify_event) + 256];
            if (read(events, event, sizeof event) <= 0) _exit(1);
            const std::string block = LateBlock();
            for (int i = 0; i < kLateBlocks; ++i)
                if (write(file, block.data(), block.size()) != static_cast<ssize_t>(block.size())) _exit(1);
            _exit(0);
        }
        close(ready[1]);
        char byte = 0;
        FReady = FChild > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~TLateWriter() {
        if (FChild <= 0) return;
        kill(FChild, SIGKILL);
        waitpid(FChild, nullptr, 0);
    }
    bool Ready() const { return FReady; }
    // Waits until it has written everything; true when it did.
    bool Finish() {
        int status = 0;
        const bool wrote = waitpid(FChild, &status, 0) == FChild && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        FChild = -1;
        return wrote;
    }

private:
    pid_t FChild = -1;
    bool FReady = false;
};

}  // namespace

TEST(ListFileLoad, GrowingFileIsReadAsFarAsItsSizeAtOpen) {
    TTempFolder folder;
    const std::string path = folder.File(kListFileName);
    const std::vector<std::string> early(kListFileMaxEntries, kEarly);
    const std::string earlyBytes = SerializeList(early);
    WriteBytes(path, earlyBytes);

    TLateWriter writer(path);
    ASSERT_TRUE(writer.Ready());
    const TListLoad load = LoadListFile(path);
    ASSERT_TRUE(writer.Finish()) << "the writer did not run";
    EXPECT_EQ(ReadBytes(path).size(), earlyBytes.size() + kLateBlocks * LateBlock().size()) << "the file did grow";
    EXPECT_EQ(load.Warning, "");
    EXPECT_EQ(load.Entries.size(), early.size());
    EXPECT_TRUE(load.Entries == early) << "only the lines there at open are read";
}

TEST(ListFileLoad, FileOverTheLimitIsRefusedUnread) {
    for (const off_t size : {static_cast<off_t>(kListFileMaxBytes + 1), off_t{2} << 30}) {
        SCOPED_TRACE(size);
        TTempFolder folder;
        const std::string path = folder.File(kListFileName);
        WriteBytes(path, "pc : 10.0.0.1\r\n");
        ASSERT_EQ(truncate(path.c_str(), size), 0);  // sparse: the rest is holes
        const TListLoad load = LoadListFile(path);
        EXPECT_TRUE(load.Entries.empty());
        EXPECT_NE(load.Warning.find("\"" + path + "\""), std::string::npos) << load.Warning;
        EXPECT_NE(load.Warning.find("too large"), std::string::npos) << load.Warning;
        EXPECT_NE(load.SaveRefusal.find("too large"), std::string::npos) << load.SaveRefusal;
    }
}

TEST(ListFileLoad, ProcFileOfSizeZeroGivesAnEmptyList) {
    TTempFolder folder;
    const std::string path = folder.File(kListFileName);
    // Reports size 0 and never ends: a reader that goes on to the end of the
    // file fills the memory. The child's load stops at a time limit.
    ASSERT_EQ(symlink("/proc/self/pagemap", path.c_str()), 0);
    const std::optional<std::string> loaded = InChild(
        [&] {
            const TListLoad load = LoadListFile(path);
            return std::to_string(load.Entries.size()) + " entries, warning \"" + load.Warning + "\"";
        },
        20);
    EXPECT_EQ(loaded, "0 entries, warning \"\"");
}

TEST(ListFileLoad, EntriesOverTheLimitAreRefused) {
    const auto lines = [](uint64_t ACount, const std::string& ALine, const char* AEnd) {
        std::string bytes;
        for (uint64_t i = 0; i < ACount; ++i) bytes += ALine + AEnd;
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t loaded;  // 0: refused as too many entries
    };
    const Case cases[] = {
        {"just at the limit", lines(kListFileMaxEntries, kEarly, "\r\n"), kListFileMaxEntries},
        {"just at the limit, empty lines", lines(kListFileMaxEntries, "", "\n"), kListFileMaxEntries},
        {"just at the limit, the last line without line end", lines(kListFileMaxEntries - 1, kEarly, "\r\n") + kEarly,
         kListFileMaxEntries},
        {"one over, the last line without line end", lines(kListFileMaxEntries, kEarly, "\r\n") + kEarly, 0},
        {"one over", lines(kListFileMaxEntries + 1, "", "\r\n"), 0},
        {"16 MB of empty lines", std::string(16u << 20, '\n'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        const std::string path = folder.File(kListFileName);
        WriteBytes(path, c.bytes);
        const TListLoad load = LoadListFile(path);
        EXPECT_EQ(load.Entries.size(), c.loaded);
        if (c.loaded) {
            EXPECT_EQ(load.Warning, "");
            EXPECT_EQ(load.SaveRefusal, "");
        } else {
            EXPECT_EQ(load.SaveRefusal, "Could not save the host list \"" + path +
                                            "\": a save would lose the entries the window did not load from it. It "
                                            "was not read whole: the file has too many entries (more than 131072)");
            EXPECT_NE(load.Warning.find("\"" + path + "\""), std::string::npos) << load.Warning;
            EXPECT_NE(load.Warning.find("too many entries (more than " + std::to_string(kListFileMaxEntries) + ")"),
                      std::string::npos)
                << load.Warning;
        }
    }
}

// Add stops where the load would: a saved list always loads again.
TEST(ListFileAdd, RefusedOnlyAtTheEntryLimit) {
    EXPECT_EQ(AddRefusal(0), "");
    EXPECT_EQ(AddRefusal(kListFileMaxEntries - 1), "");
    for (const size_t count : {kListFileMaxEntries, kListFileMaxEntries + 1}) {
        const std::string refusal = AddRefusal(count);
        EXPECT_NE(refusal.find("too many entries (more than " + std::to_string(kListFileMaxEntries) + ")"),
                  std::string::npos)
            << refusal;
    }
}
