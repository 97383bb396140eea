// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// ICMP echo client: one echo request per exchange, reported through OnReply.
// Its requests travel over the engine of its base, which may carry the
// requests of a run over many hosts at the same time (EchoBatch.h).
#include <array>
#include <cstdint>
#include <string>

#include <memory>

#include "IcmpPacket.h"
#include "IdException.h"
#include "IdRawClient.h"
#include "LookupPool.h"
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
    int32_t Ttl() const noexcept { return OutgoingTtl; }

    // For a run that sends ahead: the number the next request takes (the
    // counter, skipping numbers in flight), and the counter moved past a
    // number once its request has left. A request that could not be sent
    // leaves the counter where it was, as a failed exchange does.
    uint16_t NextFreeSequence();
    void SequenceUsed(uint16_t ASequence) noexcept { FSequenceCounter = static_cast<uint16_t>(ASequence + 1); }
    // Names resolved ahead for a run; started on first use.
    TLookupPool& Lookups();
    // Stores a finished outcome as LastStatus and reports it through OnReply.
    void FireReply(const TReplyStatus& AStatus);

private:
    void BuildRequest(const std::string& AData);
    void SendRequest();
    void CollectReply();
    void AwaitReply(int ALimit, TReplyStatus& AStatus);

    std::array<uint8_t, EchoWire::kReceiveAreaSize> FRequestArea{};
    uint16_t FSequenceCounter = 3489;
    int32_t FRequestLength = 52;
    uint16_t FIdentifier = 0;  // of the request in flight
    std::unique_ptr<TLookupPool> FLookups;
};
