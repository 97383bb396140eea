// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: another local user (uid and gid 65533) who drives an echo
// helper of their own beside the test's, over the same loopback and with the
// same sequences. Forked by NobodyMain.cpp as root before the tests drop to
// nobody; the tests tell it what to do over a channel.
#include <cstdint>

inline constexpr unsigned kSecondUser = 65533;

// What the second user's helper handed back in one campaign.
struct TSecondUserTally {
    uint32_t Rounds = 0;
    uint32_t OwnAnswers = 0;      // answers that give back the second user's own data
    uint32_t ForeignAnswers = 0;  // answers with anyone else's data
    uint32_t TimedOut = 0;
    uint32_t Other = 0;  // refusals, failures, broken records
};

// In the forked child, as root: becomes the second user for good and serves
// AChannel until it closes. Never returns.
[[noreturn]] void ServeAsSecondUser(int AChannel);

// From the test: the second user starts a helper of its own and, for
// ADurationMs, sends rounds of echo requests with sequences AFirst to
// AFirst + ACount - 1, each with data of its own, alternately odd sequences to
// 127.0.0.1 and even ones to the silent address, and the other way round.
// True once its helper runs and the rounds have begun.
bool StartSecondUser(int AChannel, uint16_t AFirst, uint16_t ACount, uint32_t ADurationMs);
// What it got, once its rounds are over.
bool SecondUserTally(int AChannel, TSecondUserTally& ATally);
