// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// List files that hold no proper list: the window starts at once, keeps what
// it can read, warns when a file is there but cannot be read, and a later Save
// leaves a valid list file (through a symbolic link: in the link's target,
// with the link kept), or, where the file was not read whole, leaves it as it
// was and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "HostileWindow.h"
#include "ListFile.h"
#include "ModalDriver.h"
#include "Unit1.h"

namespace fs = std::filesystem;

namespace {

constexpr qint64 kStartLimitMs = 2000;

// If the load still waits on a FIFO after the start limit, opens its write
// end so that the load ends and the test fails instead of hanging.
class TFifoRescue {
public:
    explicit TFifoRescue(std::string APath)
        : FThread([this, path = std::move(APath)] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
              while (!FStop && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              struct stat info {};
              while (!FStop && lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
                  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {  // a reader is waiting on it
                      close(fd);
                      FRescued = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~TFifoRescue() { (void)Finish(); }
    // Stops watching; true when the FIFO had to be opened for the reader.
    bool Finish() {
        FStop = true;
        if (FThread.joinable()) FThread.join();
        return FRescued;
    }

private:
    std::atomic<bool> FStop{false};
    std::atomic<bool> FRescued{false};
    std::thread FThread;
};

struct TBadFile {
    const char* Name;
    std::function<void()> Make;     // puts PClist.txt into the working directory
    std::vector<std::string> Kept;  // entries the load keeps
    const char* LoadWarning;        // part of the load's warning; nullptr: none
    const char* SavedTo;  // the regular file the save writes; nullptr: the save leaves all as it was and says why
};

const std::string kAdded = "added : 127.0.0.1";

void MakeSymlink(const char* ATarget, const char* AName) { ASSERT_EQ(symlink(ATarget, AName), 0); }

}  // namespace

TEST_F(HostileWindow, BadListFiles) {
    const std::string nulBytes(4096, '\0');
    const TBadFile files[] = {
        {"NUL bytes", [&] { WriteBytes(kListFileName, nulBytes); }, {nulBytes}, nullptr, kListFileName},
        {"FIFO", [] { ASSERT_EQ(mkfifo(kListFileName, 0644), 0); }, {}, "not a regular file", nullptr},
        {"symbolic-link loop",
         [] {
             MakeSymlink("other.txt", kListFileName);
             MakeSymlink(kListFileName, "other.txt");
         },
         {},
         "Too many levels of symbolic links",
         nullptr},
        {"symbolic link to a list",
         [] {
             WriteBytes("target.txt", "pc1 : 127.0.0.1\r\npc2 : 10.0.0.1");
             MakeSymlink("target.txt", kListFileName);
         },
         {"pc1 : 127.0.0.1", "pc2 : 10.0.0.1"},
         nullptr,
         "target.txt"},
        {"dangling symbolic link", [] { MakeSymlink("missing.txt", kListFileName); }, {}, nullptr, "missing.txt"},
        {"sparse 2 GB file",
         [] {
             WriteBytes(kListFileName, "pc1 : 127.0.0.1\r\n");
             ASSERT_EQ(truncate(kListFileName, off_t{2} << 30), 0);
         },
         {},
         "too large",
         nullptr},
        // Size 0 and no end: the window appears with an empty list. The save
        // cannot replace a file in /proc and says so.
        {"symbolic link to /proc/self/pagemap",
         [] { MakeSymlink("/proc/self/pagemap", kListFileName); },
         {},
         nullptr,
         nullptr},
    };
    for (const TBadFile& file : files) {
        SCOPED_TRACE(file.Name);
        TTempFolder caseFolder;
        TWorkingDirectory caseCwd(caseFolder.Path());
        file.Make();
        const bool wasLink = fs::is_symlink(kListFileName);
        struct stat before {};
        ASSERT_EQ(lstat(kListFileName, &before), 0);
        const fs::path linkTarget = wasLink ? fs::read_symlink(kListFileName) : fs::path();

        TForm1 form;
        {
            TModalDriver driver({TModalDriver::CloseMessageBox()});
            QElapsedTimer timer;
            timer.start();
            TFifoRescue rescue(kListFileName);
            form.FormCreate(&form);
            EXPECT_FALSE(rescue.Finish()) << "the load blocked on the FIFO";
            form.show();
            QApplication::processEvents();
            EXPECT_LT(timer.elapsed(), kStartLimitMs);
            if (file.LoadWarning) {
                ASSERT_EQ(driver.Seen.size(), 1);
                EXPECT_TRUE(driver.Seen[0].contains("Could not read the host list \"PClist.txt\""))
                    << driver.Seen[0].toStdString();
                EXPECT_TRUE(driver.Seen[0].contains(file.LoadWarning)) << driver.Seen[0].toStdString();
            } else {
                EXPECT_EQ(driver.Seen.size(), 0) << driver.Seen.join('\n').toStdString();
            }
        }
        EXPECT_EQ(form.HostEntries(), file.Kept);

        form.AppendHostEntries({kAdded});
        std::vector<std::string> expected = file.Kept;
        expected.push_back(kAdded);
        TModalDriver driver({TModalDriver::CloseMessageBox()});
        form.btnSave->click();
        if (file.SavedTo) {
            EXPECT_EQ(driver.Seen.size(), 0) << driver.Seen.join('\n').toStdString();
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file.SavedTo)));
            EXPECT_EQ(ReadBytes(file.SavedTo), SerializeList(expected));
        } else {
            ASSERT_EQ(driver.Seen.size(), 1);
            EXPECT_TRUE(driver.Seen[0].contains(
                QString::fromStdString("Could not save the host list \"" + caseFolder.File(kListFileName) + "\"")))
                << driver.Seen[0].toStdString();
            if (file.LoadWarning) {
                EXPECT_TRUE(driver.Seen[0].contains("a save would lose the entries the window did not load from it"))
                    << driver.Seen[0].toStdString();
                EXPECT_TRUE(driver.Seen[0].contains(file.LoadWarning)) << driver.Seen[0].toStdString();
            }
            struct stat after {};
            ASSERT_EQ(lstat(kListFileName, &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
        EXPECT_EQ(fs::is_symlink(kListFileName), wasLink);
        if (wasLink) {
            EXPECT_EQ(fs::read_symlink(kListFileName), linkTarget);
        }
    }
}

namespace {

long PeakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Compares a file with APrefix followed by NUL bytes up to ASize and then ASuffix, block by block.
bool FileHolds(const std::string& APath, const std::string& APrefix, size_t ASize, const std::string& ASuffix) {
    std::ifstream in(APath, std::ios::binary);
    std::vector<char> block(1 << 20);
    size_t at = 0;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const size_t got = static_cast<size_t>(in.gcount());
        for (size_t i = 0; i < got; ++i, ++at) {
            char expected = '\0';
            if (at < APrefix.size())
                expected = APrefix[at];
            else if (at >= ASize)
                expected = at - ASize < ASuffix.size() ? ASuffix[at - ASize] : '\x7F';
            if (block[i] != expected) return false;
        }
    }
    return at == ASize + ASuffix.size();
}

}  // namespace

// A list file with more than the window loads: Save writes nothing over it,
// not even the entries added since, and says why in one message box.
TEST_F(HostileWindow, SaveKeepsAListFileNotLoadedWhole) {
    std::string overLimit;
    for (uint64_t i = 0; i <= kListFileMaxEntries; ++i) overLimit += "pc" + std::to_string(i) + " : 127.0.0.1\r\n";
    const std::string prefix = "pc : 127.0.0.1\r\n";
    const size_t tooLarge = kListFileMaxBytes + 1;
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> kept;  // the file holds what it held, byte for byte
        const char* why;
    };
    const Case cases[] = {
        {"131,073 entries", [&] { WriteBytes(kListFileName, overLimit); },
         [&] { return ReadBytes(kListFileName) == overLimit; }, "too many entries (more than 131072)"},
        {"one byte over 256 MB",
         [&] {
             WriteBytes(kListFileName, prefix);
             ASSERT_EQ(truncate(kListFileName, static_cast<off_t>(tooLarge)), 0);  // the rest: NUL bytes, sparse
         },
         [&] { return FileHolds(kListFileName, prefix, tooLarge, ""); }, "too large (more than 256 MB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder caseFolder;
        TWorkingDirectory caseCwd(caseFolder.Path());
        c.make();
        TForm1 form;
        {
            TModalDriver driver({TModalDriver::CloseMessageBox()});
            form.FormCreate(&form);
            EXPECT_EQ(driver.Seen.size(), 1);
        }
        form.AppendHostEntries({kAdded});
        const std::function<void()> saves[] = {[&] { form.btnSave->click(); }, [&] { form.SaveList1->trigger(); }};
        for (const auto& save : saves) {
            TModalDriver driver({TModalDriver::CloseMessageBox(), TModalDriver::CloseMessageBox()});
            save();
            ASSERT_EQ(driver.Seen.size(), 1) << driver.Seen.join('\n').toStdString();
            const std::string seen = driver.Seen[0].toStdString();
            EXPECT_EQ(seen.rfind("Quorvane|Could not save the host list \"" + caseFolder.File(kListFileName) +
                                     "\": a save would lose the entries the window did not load from it. It was not "
                                     "read whole: the file ",
                                 0),
                      0u)
                << seen;
            EXPECT_NE(seen.find(c.why), std::string::npos) << seen;
            EXPECT_TRUE(c.kept()) << "the file is not as it was";
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(caseFolder.Path()), fs::directory_iterator{}), 1)
            << "nothing was written beside it";
    }
}

// Add stops at the number of entries the load takes, so that a saved list
// always loads again.
TEST_F(HostileWindow, AddStopsAtTheEntryLimit) {
    std::vector<std::string> entries;
    for (uint64_t i = 0; i + 1 < kListFileMaxEntries; ++i) entries.push_back("pc" + std::to_string(i) + " : 127.0.0.1");
    WriteBytes(kListFileName, SerializeList(entries));
    TForm1 form;
    form.FormCreate(&form);
    ASSERT_EQ(form.ListBoxAlias_IP->count(), static_cast<int>(kListFileMaxEntries) - 1);
    {
        TModalDriver driver({TModalDriver::Type("last"), TModalDriver::Type("127.0.0.2")});
        form.btnAdd->click();
        EXPECT_EQ(driver.Pending(), 0u);
        EXPECT_EQ(driver.Seen.size(), 0);
    }
    ASSERT_EQ(form.ListBoxAlias_IP->count(), static_cast<int>(kListFileMaxEntries));
    entries.push_back("last : 127.0.0.2");
    const std::function<void()> adds[] = {[&] { form.btnAdd->click(); }, [&] { form.Add1->trigger(); }};
    for (const auto& add : adds) {
        // Refused before the dialogs: the steps for them stay unused.
        TModalDriver driver(
            {TModalDriver::CloseMessageBox(), TModalDriver::Type("over"), TModalDriver::Type("127.0.0.3")});
        add();
        ASSERT_EQ(driver.Seen.size(), 1) << driver.Seen.join('\n').toStdString();
        EXPECT_EQ(driver.Pending(), 2u) << "the Add dialogs were shown";
        EXPECT_TRUE(
            driver.Seen[0].startsWith("Quorvane|Could not add a host: "
                                      "the host list would have too many entries (more than 131072)"))
            << driver.Seen[0].toStdString();
    }
    EXPECT_EQ(form.ListBoxAlias_IP->count(), static_cast<int>(kListFileMaxEntries));

    TModalDriver driver({TModalDriver::CloseMessageBox()});
    form.btnSave->click();
    EXPECT_EQ(driver.Seen.size(), 0) << driver.Seen.join('\n').toStdString();
    const TListLoad again = LoadListFile();
    EXPECT_EQ(again.Warning, "");
    EXPECT_TRUE(again.Entries == entries) << "the saved list loads again whole";
}

TEST_F(HostileWindow, ListFileOfOne200MegabyteLine) {
    constexpr size_t kSize = 200u << 20;
    const std::string prefix = "huge : 127.0.0.1 ";
    WriteBytes(kListFileName, prefix);
    ASSERT_EQ(truncate(kListFileName, static_cast<off_t>(kSize)), 0);  // the rest: NUL bytes, sparse

    const long peakBefore = PeakResidentMb();
    QElapsedTimer timer;
    timer.start();
    TForm1 form;
    TModalDriver driver({TModalDriver::CloseMessageBox()});
    form.FormCreate(&form);
    const qint64 loadMs = timer.elapsed();
    form.show();
    QApplication::processEvents();
    const qint64 startMs = timer.elapsed();
    EXPECT_EQ(driver.Seen.size(), 0);
    ASSERT_EQ(form.ListBoxAlias_IP->count(), 1);
    EXPECT_EQ(form.HostEntryAt(0).size(), kSize);

    timer.restart();
    form.btnSave->click();
    const qint64 saveMs = timer.elapsed();
    EXPECT_EQ(driver.Seen.size(), 0);
    EXPECT_TRUE(FileHolds(kListFileName, prefix, kSize, "\r\n"));
    std::printf(
        "200 MB line: load %lld ms, load and first paint %lld ms, save %lld ms, peak resident size %ld MB "
        "-> %ld MB\n",
        static_cast<long long>(loadMs), static_cast<long long>(startMs), static_cast<long long>(saveMs), peakBefore,
        PeakResidentMb());
}

namespace {

// The peak resident size starts again from the present one (Linux 4.0 and later).
bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

long StatusKb(const char* AField) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(AField, 0) == 0) return std::atol(line.c_str() + std::strlen(AField));
    return -1;
}

}  // namespace

// 16 MB of empty lines are 16.7 million entries: the window took 4 GB and
// 35 s to open with them. Refused after the first kListFileMaxEntries + 1
// line ends, about 128 kB, the list costs the start-up next to nothing: the
// same start limit as for every bad file, and less memory than the file's
// own size.
TEST_F(HostileWindow, ListFileOfMillionsOfEmptyLines) {
    constexpr long kMemoryLimitKb = 16 * 1024;
    {
        // Fonts, styles and the first paint, which the first window of a
        // process pays whatever its list.
        TForm1 warm;
        warm.show();
        QApplication::processEvents();
    }
    WriteBytes(kListFileName, std::string(16u << 20, '\n'));

    ASSERT_TRUE(ResetPeakResident());
    const long before = StatusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    TForm1 form;
    TModalDriver driver({TModalDriver::CloseMessageBox()});
    form.FormCreate(&form);
    form.show();
    QApplication::processEvents();
    EXPECT_LT(timer.elapsed(), kStartLimitMs);
    const long grewKb = StatusKb("VmHWM:") - before;

    ASSERT_EQ(driver.Seen.size(), 1);
    EXPECT_TRUE(driver.Seen[0].contains("Could not read the host list \"PClist.txt\"")) << driver.Seen[0].toStdString();
    EXPECT_TRUE(driver.Seen[0].contains(
        QStringLiteral("too many entries (more than %1)").arg(static_cast<qulonglong>(kListFileMaxEntries))))
        << driver.Seen[0].toStdString();
    EXPECT_EQ(form.ListBoxAlias_IP->count(), 0);
    EXPECT_GE(before, 0);
    EXPECT_LT(grewKb, kMemoryLimitKb) << "the start-up's peak memory grew by " << grewKb << " kB";
}

TEST_F(HostileWindow, ListFileJustAtTheEntryLimitLoads) {
    std::string bytes;
    for (uint64_t i = 0; i < kListFileMaxEntries; ++i) bytes += "pc" + std::to_string(i) + " : 127.0.0.1\r\n";
    WriteBytes(kListFileName, bytes);

    TForm1 form;
    TModalDriver driver({TModalDriver::CloseMessageBox()});
    form.FormCreate(&form);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(driver.Seen.size(), 0) << driver.Seen.join('\n').toStdString();
    ASSERT_EQ(form.ListBoxAlias_IP->count(), static_cast<int>(kListFileMaxEntries));
    EXPECT_EQ(form.HostEntryAt(static_cast<int>(kListFileMaxEntries) - 1),
              "pc" + std::to_string(kListFileMaxEntries - 1) + " : 127.0.0.1");
}
