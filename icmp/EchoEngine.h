// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Every echo request in flight, whichever run or exchange sent it: one table
// keyed by sequence, one queue of deadlines, one transport, owned here. What
// arrives is judged against the request it is about, by when it arrived, and
// filed there; callers take the outcomes in the order they need them. The
// engine also owns what every request shares: the identifier, the sequence
// counter, the pacing of requests sent ahead and the name lookups. It knows
// nothing of hosts, rows or log lines.
#include <cstdint>
#include <memory>
#include <queue>
#include <span>
#include <unordered_map>
#include <vector>

#include "EchoTransport.h"
#include "HelperRecord.h"
#include "IcmpPacket.h"
#include "IdClock.h"
#include "LookupPool.h"
#include "SendPacer.h"

// What became of one request.
struct TEchoOutcome {
    enum class TKind {
        Pending,   // no answer yet, deadline not reached
        Answered,  // Reply holds the accepted answer
        TimedOut,  // nothing accepted before the deadline
        Failed,    // the exchange raises: see Failure
    };
    enum class TFailure { None, UnexpectedType, SocketError, PackageSizeTooBig, Refused };

    TKind Kind = TKind::Pending;
    TDecodedReply Reply;
    int32_t ByteCount = 0;
    int64_t SentNs = 0;  // just before the request left
    int64_t EndNs = 0;   // when the answer arrived, the deadline, or when it failed
    TFailure Failure = TFailure::None;
    int Error = 0;  // SocketError, Refused: the errno
};

class TEchoEngine {
public:
    // Requests the table holds at most, those the helper still owes included:
    // the helper's own table is as large.
    static constexpr size_t kMaxInFlight = kHelperMaxInFlight;
    // What one run sending ahead may hold of it, so that a run or a ping
    // started from its pump still gets its requests out at once.
    static constexpr size_t kRunShare = kMaxInFlight / 4;
    // The limit that waits for ever.
    static constexpr int kNoLimit = -2;
    // How long a helper may be late in settling a request before it counts
    // as stuck; and how long a flood may keep a socket's queue from being read
    // to its end before deadlines are judged anyway.
    static constexpr int64_t kSettleGraceNs = 2'000'000'000;
    static constexpr int64_t kFloodGraceNs = 1'000'000'000;

    using TClock = int64_t (*)();

    explicit TEchoEngine(TEchoTransportSource& ASource, TClock AClock = MonotonicNs);
    ~TEchoEngine();
    TEchoEngine(const TEchoEngine&) = delete;
    TEchoEngine& operator=(const TEchoEngine&) = delete;

    // The identifier our requests carry (the low 16 bits of the process id,
    // as requests store it), and their sequence counter.
    uint16_t Identifier() const;
    uint16_t SequenceCounter() const noexcept { return FSequenceCounter; }
    void SetSequenceCounter(uint16_t ASequence) noexcept { FSequenceCounter = ASequence; }
    // The number the next request takes: the counter, moved past the numbers
    // the table holds. The counter moves past a number once its exchange
    // completes (SequenceUsed); a request that fails leaves it, so that the
    // next one takes the same number again.
    uint16_t NextFreeSequence();
    void SequenceUsed(uint16_t ASequence) noexcept { FSequenceCounter = static_cast<uint16_t>(ASequence + 1); }

    bool HasRoom() const noexcept { return FTable.size() < kMaxInFlight; }
    size_t InFlightCount() const noexcept { return FTable.size(); }
    bool Holds(uint16_t ASequence) const { return FTable.count(ASequence) != 0; }
    // Requests whose outcome is still to come, owed ones included.
    size_t PendingCount() const noexcept { return FPending; }

    // Sends ARequest (an echo request as built, its sequence in bytes 6..7)
    // to ATarget with ATtl and files it with a deadline ALimitMs from just
    // before the send (kNoLimit: none; another negative limit: 0). Opens the
    // transport when none is open. Raises as a send does, and EIdSocketError
    // when the table is full (ENOBUFS) or already holds the sequence
    // (EEXIST); then nothing is filed.
    // An IPv6 target gets the ICMPv6 request with the same fields; a
    // link-local one without a zone goes out of the one interface that can
    // carry it, and fails (EIdSocketError, a line on standard error) when
    // there is not exactly one.
    void Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs, int ATtl);

    // Reads and files what is ready, without waiting, and judges the
    // deadlines passed. A transport lost meanwhile fails every request it
    // carried; nothing is raised.
    void Drain();
    // Waits up to AMilliseconds (0 polls, -1 without limit) for something to
    // arrive, then drains.
    void Wait(int AMilliseconds);
    // The outcome of the request with ASequence as it stands after the last
    // drain. Pending for a sequence the table does not hold.
    TEchoOutcome Outcome(uint16_t ASequence) const;
    // Milliseconds until the outcome of ASequence is due at the latest: 0 when
    // due, -1 when it has no limit.
    int MsUntilDue(uint16_t ASequence) const;
    // The owner takes the outcome or no longer wants it. A request the
    // transport still owes an event for stays in the table until that event
    // comes, and is then thrown away; with nothing left the transport closes,
    // so that nothing queues between runs.
    void Release(uint16_t ASequence);

    // Answers accepted so far, for pacing by what comes back.
    uint64_t AnswersFiled() const noexcept { return FAnswersFiled; }
    TSendPacer& Pacer() noexcept { return FPacer; }
    TLookupPool& Lookups() noexcept { return FLookups; }
    int64_t Now() const { return FClock(); }

    bool IsOpen() const noexcept { return FTransport != nullptr; }
    // The identifier the last request carried on the wire.
    uint16_t WireIdentifier() const noexcept { return FWireIdentifier; }
    TIcmpAccess Kind() const noexcept { return FTransport ? FTransport->Kind() : TIcmpAccess::None; }

private:
    struct TRequest {
        TEchoSent Sent;
        uint64_t Serial = 0;  // tells this request from an earlier one with its sequence
        int64_t DeadlineNs = 0;
        bool Owed = false;      // the transport still owes the event that settles it
        bool Released = false;  // its owner no longer wants it
        TEchoOutcome Outcome;
    };
    struct TDue {
        int64_t AtNs;
        uint64_t Serial;
        uint16_t Sequence;
        bool operator>(const TDue& AOther) const { return AtNs > AOther.AtNs; }
    };

    void File(const TEchoEvent& AEvent, int64_t ANowNs);
    void Judge(TRequest& ARequest, const TEchoEvent& AEvent, int64_t AArrivalNs);
    void Settle(uint16_t ASequence, TRequest& ARequest);
    void ExpireDue(int64_t ANowNs);
    void FailAll(int AError);
    void CloseWhenIdle();
    int64_t DueNs(const TRequest& ARequest) const;
    bool Settles() const { return FTransport && FTransport->SettlesEachRequest(); }

    TEchoTransportSource& FSource;
    TClock FClock;
    std::unique_ptr<TEchoTransport> FTransport;
    uint16_t FWireIdentifier = 0;
    uint16_t FSequenceCounter = 3489;
    std::unordered_map<uint16_t, TRequest> FTable;
    std::priority_queue<TDue, std::vector<TDue>, std::greater<>> FDue;
    uint64_t FNextSerial = 1;
    uint64_t FAnswersFiled = 0;
    size_t FPending = 0;  // requests in the table whose outcome is still pending
    // When a drain last found the transport with nothing more to read: every
    // answer that arrived before then has been filed.
    int64_t FReadToNs = 0;
    TSendPacer FPacer;
    TLookupPool FLookups;
};

// The record a finished outcome gives the reply event: the answer's fields, or
// the time-out record (source "0.0.0.0", TTL 0, the request's sequence).
// RoundTripMs runs from just before the send to the answer's arrival.
TReplyStatus ReplyStatusOf(const TEchoOutcome& AOutcome, uint16_t ASequence);
// Raises what a Failed outcome stands for: EIdIcmpException, EIdSocketError
// or EIdPackageSizeTooBig. Nothing for other outcomes.
void RaiseFailure(const TEchoOutcome& AOutcome);
