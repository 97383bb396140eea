// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// How fast requests sent ahead may leave: a burst, then at most kPerSecond a
// second, plus one more for every answer that came back (a network that
// answers has room for the next request). One bucket for every run that
// sends ahead, so that a run started inside another does not double the rate.
#include <cstdint>

class TSendPacer {
public:
    static constexpr double kBurst = 64;
    static constexpr double kPerSecond = 1000;

    // Starts full at ANowNs (monotonic nanoseconds).
    explicit TSendPacer(int64_t ANowNs) : FRefilledNs(ANowNs) {}

    // Brings the bucket up to ANowNs, with AAnswers the number of answers
    // accepted since the engine began (it only grows).
    void Refill(int64_t ANowNs, uint64_t AAnswers);
    // True, spending a token, when a request may leave now.
    bool TryTake();
    // Nanoseconds until the next token, 0 when one is there.
    int64_t WaitNs() const;

private:
    double FTokens = kBurst;
    int64_t FRefilledNs;
    uint64_t FAnswersSeen = 0;
};
