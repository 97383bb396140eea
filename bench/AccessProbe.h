// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Which echo transport a process gets, found without sending anything (the
// helper is not started): a benchmark column measures the socket kind it is
// named after, or stays empty and says why.
#include <string>

#include "EchoTransport.h"
#include "UnprivilegedWorker.h"

TIcmpAccess ProbedAccess();
const char* AccessName(TIcmpAccess AAccess);

// The job kind that every benchmark's unprivileged child answers with its
// ProbedAccess() as the one sample; the children's other kinds start above.
constexpr int kProbeJob = 0;
TWorkerResult ProbeJob();

// Empty when AWorker serves and its window would go over AExpected;
// otherwise why not (a helper not installed next to the benchmark, say).
std::string WhyChildCannotUse(TUnprivilegedWorker& AWorker, TIcmpAccess AExpected);

// True when AWorker's column of ABenchmark runs over AExpected; otherwise
// prints "<ABenchmark> over the <kind>: SKIPPED: <why>".
bool ChildColumnRuns(TUnprivilegedWorker& AWorker, TIcmpAccess AExpected, const char* ABenchmark);
