// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: a private network namespace with only loopback up, entered by
// the calling thread for the lifetime of the object and left afterwards.
#include <string>

class TPrivateNetwork {
public:
    TPrivateNetwork();
    ~TPrivateNetwork();
    TPrivateNetwork(const TPrivateNetwork&) = delete;
    TPrivateNetwork& operator=(const TPrivateNetwork&) = delete;

    // Empty when the namespace is in place; otherwise why not.
    const std::string& Failure() const { return FFailure; }
    // Writes a value under /proc/sys/net of this namespace, e.g. "ipv4/icmp_echo_ignore_all".
    bool SetSysctl(const std::string& AName, const std::string& AValue);
    // Runs a shell command inside the namespace; true when it exits 0.
    static bool Run(const std::string& ACommand);

private:
    int FHome = -1;
    std::string FFailure;
};

// Empty when this process may open raw ICMP sockets; otherwise the reason.
std::string RawSocketUnavailable();

// Skips the current test, saying why, when raw sockets or a private network
// namespace are out of reach.
#define REQUIRE_RAW_SOCKETS()                                   \
    do {                                                        \
        const std::string why_ = RawSocketUnavailable();        \
        if (!why_.empty()) GTEST_SKIP() << "SKIPPED: " << why_; \
    } while (0)

#define REQUIRE_PRIVATE_NETWORK(net)                                                  \
    do {                                                                              \
        if (!(net).Failure().empty()) GTEST_SKIP() << "SKIPPED: " << (net).Failure(); \
    } while (0)
