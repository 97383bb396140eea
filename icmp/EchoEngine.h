// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Echo requests in flight over one transport: each filed under its sequence
// with what only we know of it and its deadline; what arrives is judged
// against the request it is about and filed there, whoever waits for it and
// in whatever order they ask. The engine knows nothing of hosts, rows or log
// lines: its callers take the outcomes in the order they need them.
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

#include "EchoAccess.h"
#include "EchoTransport.h"
#include "IcmpPacket.h"

// What became of one request.
struct TEchoOutcome {
    enum class TKind {
        Pending,   // no answer yet, deadline not reached
        Answered,  // Reply holds the accepted answer
        TimedOut,  // nothing accepted before the deadline
        Failed,    // the exchange raises: see Failure
    };
    enum class TFailure { None, UnexpectedType, SocketError, PackageSizeTooBig };

    TKind Kind = TKind::Pending;
    TDecodedReply Reply;
    int32_t ByteCount = 0;
    uint32_t SentTick = 0;  // just before the request left
    uint32_t EndTick = 0;   // when the answer was read, or the wait ended
    TFailure Failure = TFailure::None;
    int Error = 0;  // SocketError: the errno
};

class TEchoEngine {
public:
    // Most requests in flight at once; a run keeps below it.
    static constexpr size_t kMaxInFlight = 1024;

    explicit TEchoEngine(TEchoAccess& AAccess);
    ~TEchoEngine();
    TEchoEngine(const TEchoEngine&) = delete;
    TEchoEngine& operator=(const TEchoEngine&) = delete;

    // Sends ARequest (an echo request as built, identifier AIdentifier) to
    // ATarget with ATtl, and files it under its sequence with a deadline
    // ALimitMs from now. Opens the transport when none is open. Raises as a
    // send does; then nothing is filed (and a transport opened for it alone
    // is closed again).
    void Send(const TIpv4Address& ATarget, std::span<const uint8_t> ARequest, uint16_t AIdentifier, int ALimitMs,
              int ATtl);
    bool InFlight(uint16_t ASequence) const { return FFlights.count(ASequence) != 0; }
    size_t InFlightCount() const noexcept { return FFlights.size(); }
    // Answers accepted so far, for pacing by what comes back.
    uint64_t AnswersFiled() const noexcept { return FAnswersFiled; }

    // Reads and files what is ready, without waiting.
    void Drain();
    // Waits up to AMilliseconds (0 polls once) for something to arrive, then
    // reads and files what is ready. Raises EIdSocketError when a receive fails.
    void WaitAndDrain(int AMilliseconds);
    // The outcome of the request filed under ASequence as it stands now: a
    // request past its deadline is TimedOut. Pending for an unknown sequence.
    TEchoOutcome Outcome(uint16_t ASequence) const;
    // Milliseconds until ASequence's outcome is due at the latest; 0 when due.
    int MsUntilDue(uint16_t ASequence) const;
    // Forgets the request: its owner took its outcome or no longer wants it;
    // what arrives for it later is dropped. With nothing left in flight the
    // transport is closed, so that nothing queues between runs.
    void Release(uint16_t ASequence);

    bool IsOpen() const noexcept { return FTransport != nullptr; }
    // The identifier the last request carried on the wire.
    uint16_t WireIdentifier() const noexcept { return FWireIdentifier; }
    TIcmpAccess Kind() const noexcept { return FTransport ? FTransport->Kind() : TIcmpAccess::None; }
    // The transport's descriptor, -1 when none is open.
    int Handle() const noexcept { return FTransport ? FTransport->Handle() : -1; }
    // Closes the transport; requests still filed stay Pending until their deadline.
    void Close();

private:
    struct TFlight {
        TEchoSent Sent;
        uint32_t Deadline = 0;
        TEchoOutcome Outcome;
    };

    void File(const TEchoEvent& AEvent);
    void CloseWhenIdle();

    TEchoAccess& FAccess;
    std::unique_ptr<TEchoTransport> FTransport;
    uint16_t FWireIdentifier = 0;  // the identifier our requests carry on the wire
    std::unordered_map<uint16_t, TFlight> FFlights;
    uint64_t FAnswersFiled = 0;
};

// The record a finished outcome gives the reply event: the answer's fields, or
// the time-out record (source "0.0.0.0", TTL 0, the request's sequence).
// RoundTripMs runs from just before the send to the end of the wait.
TReplyStatus ReplyStatusOf(const TEchoOutcome& AOutcome, uint16_t ASequence);
// Raises what a Failed outcome stands for: EIdIcmpException, EIdSocketError
// or EIdPackageSizeTooBig. Nothing for other outcomes.
void RaiseFailure(const TEchoOutcome& AOutcome);
