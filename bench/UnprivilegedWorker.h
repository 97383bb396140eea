// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// A child of the benchmark that runs as nobody, without any capability, and
// does measured work when the parent asks, so that the parent (root, with raw
// sockets) can interleave its own measurements with the child's in one run.
// Made before the parent starts any thread (it forks).
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct TWorkerResult {
    std::vector<double> Samples;
    int Failures = 0;
};

// What ICMP sockets the child may open of its own: none (it has to go
// through the echo helper), or ping sockets (net.ipv4.ping_group_range grants
// its group, kPingGroup, and no other).
enum class TWorkerSockets { None, PingSockets };

class TUnprivilegedWorker {
public:
    // Runs in the child for every request: AKind and ACount are the parent's.
    using TJob = std::function<TWorkerResult(int AKind, int ACount)>;

    // The group of a child with ping sockets; the others run as nogroup
    // (65534). A ping_group_range of "65533 65533" grants ping sockets to the
    // one child and refuses them to the other, in the same namespace.
    static constexpr gid_t kPingGroup = 65533;
    static constexpr const char* kPingGroupRange = "65533 65533";

    // The child gives up its user, groups and capabilities, checks that it
    // cannot open a raw ICMP socket and that it can open a ping socket
    // exactly when ASockets says so, and then serves.
    explicit TUnprivilegedWorker(TJob AJob, TWorkerSockets ASockets = TWorkerSockets::None);
    ~TUnprivilegedWorker();
    TUnprivilegedWorker(const TUnprivilegedWorker&) = delete;
    TUnprivilegedWorker& operator=(const TUnprivilegedWorker&) = delete;

    // Empty when the child is serving; otherwise why not.
    const std::string& Failure() const { return FFailure; }
    // The child's result of one request; Failures is 1 and no samples when
    // the child is gone.
    TWorkerResult Run(int AKind, int ACount);

private:
    [[noreturn]] void Serve(int AChannel, const TJob& AJob, TWorkerSockets ASockets);

    int FChannel = -1;
    int FChild = -1;
    std::string FFailure;
    std::string FFolder;  // the child's working folder, removed after it ends
};
