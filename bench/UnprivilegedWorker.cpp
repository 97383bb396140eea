// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "UnprivilegedWorker.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

bool WriteAll(int AHandle, const void* ABytes, size_t ALength) {
    const auto* bytes = static_cast<const char*>(ABytes);
    while (ALength > 0) {
        const ssize_t done = write(AHandle, bytes, ALength);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        ALength -= static_cast<size_t>(done);
    }
    return true;
}

bool ReadAll(int AHandle, void* ABytes, size_t ALength) {
    auto* bytes = static_cast<char*>(ABytes);
    while (ALength > 0) {
        const ssize_t done = read(AHandle, bytes, ALength);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        ALength -= static_cast<size_t>(done);
    }
    return true;
}

bool SendText(int AHandle, const std::string& AText) {
    const auto length = static_cast<uint32_t>(AText.size());
    return WriteAll(AHandle, &length, sizeof length) && WriteAll(AHandle, AText.data(), AText.size());
}

bool ReceiveText(int AHandle, std::string& AText) {
    uint32_t length = 0;
    if (!ReadAll(AHandle, &length, sizeof length) || length > 4096) return false;
    AText.resize(length);
    return ReadAll(AHandle, AText.data(), length);
}

bool CanOpenIcmpSocket(int AType) {
    const int handle = socket(AF_INET, AType | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (handle < 0) return false;
    close(handle);
    return true;
}

// Empty when the process is nobody, may open no raw ICMP socket and may open
// a ping socket exactly when ASockets says so; AFolder is then its working
// folder.
std::string BecomeNobody(TWorkerSockets ASockets, std::string& AFolder) {
    const gid_t group = ASockets == TWorkerSockets::PingSockets ? TUnprivilegedWorker::kPingGroup : kNobody;
    if (setgroups(0, nullptr) != 0 || setresgid(group, group, group) != 0 || setresuid(kNobody, kNobody, kNobody) != 0)
        return std::string("cannot become nobody: ") + std::strerror(errno);
    // Leaving uid 0 cleared every capability; the bounding set keeps
    // cap_net_raw, so that a program whose file carries it still gets it.
    if (CanOpenIcmpSocket(SOCK_RAW)) return "nobody may still open a raw ICMP socket";
    const bool pingSockets = CanOpenIcmpSocket(SOCK_DGRAM);
    if (ASockets == TWorkerSockets::None && pingSockets)
        return "nobody may open a ping socket (net.ipv4.ping_group_range)";
    if (ASockets == TWorkerSockets::PingSockets && !pingSockets)
        return "no ping socket for group " + std::to_string(group) + " (net.ipv4.ping_group_range)";
    // A folder of its own for what the child's libraries keep at run time.
    char folder[] = "/tmp/quorvane-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return "cannot make a working folder";
    setenv("HOME", folder, 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    AFolder = folder;
    return {};
}

}  // namespace

TUnprivilegedWorker::TUnprivilegedWorker(TJob AJob, TWorkerSockets ASockets) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        FFailure = "no socketpair";
        return;
    }
    FChild = fork();
    if (FChild == 0) {
        close(ends[0]);
        Serve(ends[1], AJob, ASockets);
    }
    close(ends[1]);
    if (FChild < 0) {
        close(ends[0]);
        FFailure = "cannot fork";
        return;
    }
    FChannel = ends[0];
    if (!ReceiveText(FChannel, FFailure) || (FFailure.empty() && !ReceiveText(FChannel, FFolder)))
        FFailure = "the child ended before it was ready";
}

TUnprivilegedWorker::~TUnprivilegedWorker() {
    if (FChannel >= 0) close(FChannel);  // the child ends when its channel closes
    if (FChild > 0) {
        int status = 0;
        while (waitpid(FChild, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::error_code ignored;
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ignored);
}

void TUnprivilegedWorker::Serve(int AChannel, const TJob& AJob, TWorkerSockets ASockets) {
    // Not left behind when the benchmark dies.
    (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string folder;
    const std::string failure = BecomeNobody(ASockets, folder);
    if (!SendText(AChannel, failure) || !failure.empty() || !SendText(AChannel, folder)) _exit(0);
    int32_t request[2];
    while (ReadAll(AChannel, request, sizeof request)) {
        const TWorkerResult result = AJob(request[0], request[1]);
        const int32_t header[2] = {result.Failures, static_cast<int32_t>(result.Samples.size())};
        if (!WriteAll(AChannel, header, sizeof header) ||
            !WriteAll(AChannel, result.Samples.data(), result.Samples.size() * sizeof(double)))
            break;
    }
    _exit(0);
}

TWorkerResult TUnprivilegedWorker::Run(int AKind, int ACount) {
    TWorkerResult result;
    result.Failures = 1;
    const int32_t request[2] = {AKind, ACount};
    int32_t header[2];
    if (!FFailure.empty() || !WriteAll(FChannel, request, sizeof request) ||
        !ReadAll(FChannel, header, sizeof header) || header[1] < 0 || header[1] > (1 << 24))
        return result;
    result.Samples.resize(static_cast<size_t>(header[1]));
    if (!ReadAll(FChannel, result.Samples.data(), result.Samples.size() * sizeof(double))) return result;
    result.Failures = header[0];
    return result;
}
