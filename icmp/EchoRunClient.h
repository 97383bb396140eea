// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// What a run over many hosts (EchoBatch.h) needs of the echo client that
// carries it: its engine, the settings of the exchange at hand, and its reply
// event. The run asks through this and reaches into nothing else.
#include "ReplyStatus.h"

class TEchoEngine;

class TEchoRunClient {
public:
    virtual TEchoEngine& EchoEngine() noexcept = 0;
    // The limit (ReceiveTimeout) and TTL the exchange at hand is sent with.
    virtual int ExchangeLimitMs() const noexcept = 0;
    virtual int ExchangeTtl() const noexcept = 0;
    // Raises what opening the client's socket would raise when it cannot carry
    // ICMP echo (EIdInvalidSocket for a protocol other than ICMP).
    virtual void CheckCanSend() const = 0;
    // Stores a finished outcome as the last status and reports it through
    // the reply event.
    virtual void ReportReply(const TReplyStatus& AStatus) = 0;

protected:
    ~TEchoRunClient() = default;
};
