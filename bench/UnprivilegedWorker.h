// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// A child of the benchmark that runs as nobody, without any capability, and
// does measured work when the parent asks, so that the parent (root, with raw
// sockets) can interleave its own measurements with the child's in one run.
// Made before the parent starts any thread (it forks).
#include <functional>
#include <string>
#include <vector>

struct TWorkerResult {
    std::vector<double> Samples;
    int Failures = 0;
};

class TUnprivilegedWorker {
public:
    // Runs in the child for every request: AKind and ACount are the parent's.
    using TJob = std::function<TWorkerResult(int AKind, int ACount)>;

    // The child gives up its user, groups and capabilities, checks that it
    // can open neither a raw ICMP socket nor a ping socket, and then serves.
    explicit TUnprivilegedWorker(TJob AJob);
    ~TUnprivilegedWorker();
    TUnprivilegedWorker(const TUnprivilegedWorker&) = delete;
    TUnprivilegedWorker& operator=(const TUnprivilegedWorker&) = delete;

    // Empty when the child is serving; otherwise why not.
    const std::string& Failure() const { return FFailure; }
    // The child's result of one request; Failures is 1 and no samples when
    // the child is gone.
    TWorkerResult Run(int AKind, int ACount);

private:
    [[noreturn]] void Serve(int AChannel, const TJob& AJob);

    int FChannel = -1;
    int FChild = -1;
    std::string FFailure;
    std::string FFolder;  // the child's working folder, removed after it ends
};
