// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The installed echo helper driven straight over its channel, with nothing of
// the window's echo client between: one order out, a blocking wait for its
// one reply. Beside the client's exchange over the helper it tells what the
// helper costs and what the window's side adds.
#include <cstdint>
#include <sys/types.h>

class TDirectHelper {
public:
    TDirectHelper();  // starts the helper next to this program and reads its Ready
    ~TDirectHelper();
    TDirectHelper(const TDirectHelper&) = delete;
    TDirectHelper& operator=(const TDirectHelper&) = delete;

    bool Running() const { return FChild > 0; }
    // One echo request to 127.0.0.1 with ASequence: microseconds from the
    // order's send to its answer's receipt, or a negative value when the
    // reply was not an answer.
    double Exchange(uint16_t ASequence);

private:
    int FChannel = -1;
    pid_t FChild = -1;
};
