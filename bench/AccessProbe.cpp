// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "AccessProbe.h"

#include <cstdio>

#include "EchoAccess.h"

TIcmpAccess ProbedAccess() {
    TEchoAccess access;
    return access.Probe();
}

const char* AccessName(TIcmpAccess AAccess) {
    switch (AAccess) {
    case TIcmpAccess::Raw: return "raw socket";
    case TIcmpAccess::Datagram: return "ping socket";
    case TIcmpAccess::Helper: return "echo helper";
    case TIcmpAccess::None: break;
    }
    return "none";
}

TWorkerResult ProbeJob() {
    TWorkerResult result;
    result.Samples.push_back(static_cast<double>(ProbedAccess()));
    return result;
}

std::string WhyChildCannotUse(TUnprivilegedWorker& AWorker, TIcmpAccess AExpected) {
    if (!AWorker.Failure().empty()) return AWorker.Failure();
    const TWorkerResult probe = AWorker.Run(kProbeJob, 0);
    const auto access = probe.Samples.empty() ? TIcmpAccess::None : static_cast<TIcmpAccess>(probe.Samples[0]);
    if (access == AExpected) return {};
    std::string why = std::string("the child would use: ") + AccessName(access);
    if (AExpected == TIcmpAccess::Helper)
        why +=
            " (the helper is looked for next to this program, in ../libexec/quorvane/, with cap_net_raw: "
            "scripts/bench.sh installs it there)";
    return why;
}

bool ChildColumnRuns(TUnprivilegedWorker& AWorker, TIcmpAccess AExpected, const char* ABenchmark) {
    const std::string why = WhyChildCannotUse(AWorker, AExpected);
    if (why.empty()) return true;
    std::printf("%s over the %s: SKIPPED: %s\n", ABenchmark, AccessName(AExpected), why.c_str());
    return false;
}
