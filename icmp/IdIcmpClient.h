// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// ICMP echo client: one echo request per exchange, each over its own raw
// socket, reported through OnReply.
#include <array>
#include <cstdint>
#include <string>

#include "IcmpPacket.h"
#include "IdException.h"
#include "IdRawClient.h"
#include "ReplyStatus.h"

class TIdIcmpClient : public TIdRawClient {
public:
    explicit TIdIcmpClient(TComponent* AOwner = nullptr);

    // Sends one echo request to Host and waits up to ReceiveTimeout ms for
    // its answer. OnReply is called before returning; failures are raised.
    // A non-zero ASequence replaces the sequence counter first.
    void EchoExchange(const std::string& AData = "", uint16_t ASequence = 0);

    TReplyStatus LastStatus;
    TOnReplyEvent OnReply;

    uint16_t SequenceCounter() const noexcept { return FSequenceCounter; }
    // The request as last built: RequestLength() bytes from RequestArea().
    const uint8_t* RequestArea() const noexcept { return FRequestArea.data(); }
    int RequestLength() const noexcept { return FRequestLength; }

private:
    void BuildRequest(const std::string& AData);
    void SendRequest();
    void CollectReply();
    void AwaitReply(int ALimit, TReplyStatus& AStatus);
    bool DecodePacket(int AByteCount, TReplyStatus& AStatus);
    void FireReply(const TReplyStatus& AStatus);

    std::array<uint8_t, 1024> FReceiveArea{};
    std::array<uint8_t, 1024> FRequestArea{};
    uint16_t FSequenceCounter = 3489;
    int32_t FRequestLength = 52;
    uint16_t FIdentifier = 0;     // of the request in flight
    TIpv4Address FTarget{};       // where the request in flight went
    uint32_t FSendStartTick = 0;  // just before the request left
};
