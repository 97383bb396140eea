// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// ICMP echo client: one echo request per exchange, reported through OnReply.
// Its requests travel over the engine of its base, which may carry the
// requests of a run over many hosts at the same time (EchoBatch.h).
#include <array>
#include <cstdint>
#include <string>

#include "EchoRunClient.h"
#include "IcmpPacket.h"
#include "IdException.h"
#include "IdRawClient.h"
#include "ReplyStatus.h"

class TIdIcmpClient : public TIdRawClient, public TEchoRunClient {
public:
    explicit TIdIcmpClient(TComponent* AOwner = nullptr);

    // Sends one echo request to Host and waits up to ReceiveTimeout ms for
    // its answer (-2: without limit). OnReply is called before returning;
    // failures are raised. A non-zero ASequence replaces the sequence
    // counter first.
    void EchoExchange(const std::string& AData = "", uint16_t ASequence = 0);

    TReplyStatus LastStatus;
    TOnReplyEvent OnReply;

    uint16_t SequenceCounter() const noexcept { return Engine.SequenceCounter(); }
    // The request as last built: RequestLength() bytes from RequestArea().
    const uint8_t* RequestArea() const noexcept { return FRequestArea.data(); }
    int RequestLength() const noexcept { return FRequestLength; }

    // For a run over many hosts (TEchoRunClient).
    TEchoEngine& EchoEngine() noexcept override { return Engine; }
    int ExchangeLimitMs() const noexcept override { return ReceiveTimeout; }
    int ExchangeTtl() const noexcept override { return OutgoingTtl; }
    void CheckCanSend() const override;
    void ReportReply(const TReplyStatus& AStatus) override { FireReply(AStatus); }

private:
    void BuildRequest(const std::string& AData);
    void SendRequest();
    void CollectReply();
    void AwaitReply(int ALimit, TReplyStatus& AStatus);
    void FireReply(const TReplyStatus& AStatus);

    std::array<uint8_t, EchoWire::kReceiveAreaSize> FRequestArea{};
    int32_t FRequestLength = 52;
    uint16_t FSequence = 0;  // of the request in flight
};
