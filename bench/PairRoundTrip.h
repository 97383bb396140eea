// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The floor of what talking to the echo helper adds to an exchange: one
// record to another process over a SOCK_SEQPACKET socket pair and one back,
// the sizes of an echo order and of its answer, with a child that does
// nothing but send each record back. Made before the benchmark starts any
// thread (it forks).
#include <sys/types.h>

class TPairRoundTrip {
public:
    TPairRoundTrip();
    ~TPairRoundTrip();
    TPairRoundTrip(const TPairRoundTrip&) = delete;
    TPairRoundTrip& operator=(const TPairRoundTrip&) = delete;

    bool Running() const { return FChild > 0; }
    // One round trip after AIdleUs microseconds of sleep (not timed), as the
    // helper's exchanges are measured: microseconds, or a negative value when
    // the child did not answer.
    double Measure(int AIdleUs);

private:
    int FChannel = -1;
    pid_t FChild = -1;
};
