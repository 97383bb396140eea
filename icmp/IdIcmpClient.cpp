// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IdIcmpClient.h"

#include <span>

#include "IcmpPacket.h"
#include "IdClock.h"
#include "IdStack.h"

namespace {

// Closes the exchange's socket on every way out, so that no raw socket stays
// open between exchanges to collect the host's ICMP traffic.
class TCloseOnExit {
public:
    explicit TCloseOnExit(TEchoSocket& ASocket) : FSocket(ASocket) {}
    ~TCloseOnExit() { FSocket.ShutAndClose(); }
    TCloseOnExit(const TCloseOnExit&) = delete;
    TCloseOnExit& operator=(const TCloseOnExit&) = delete;

private:
    TEchoSocket& FSocket;
};

}  // namespace

TIdIcmpClient::TIdIcmpClient(TComponent* AOwner) : TIdRawClient(AOwner) {
    Protocol = 1;
    ReceiveTimeout = 5000;
}

void TIdIcmpClient::EchoExchange(const std::string& AData, uint16_t ASequence) {
    if (ASequence != 0) FSequenceCounter = ASequence;
    TCloseOnExit closer(RawSocket);
    BuildRequest(AData);
    SendRequest();
    CollectReply();
    const uint32_t roundTrip = ElapsedMs(FSendStartTick, TickMs());
    RawSocket.ShutAndClose();
    LastStatus.RoundTripMs = roundTrip;
    FireReply(LastStatus);
    ++FSequenceCounter;  // wraps from 65535 to 0
}

void TIdIcmpClient::BuildRequest(const std::string& AData) {
    FRequestLength = kEchoRequestLength;
    FIdentifier = static_cast<uint16_t>(OwnProcessId() & 0xFFFF);
    BuildEchoRequest(FRequestArea, FIdentifier, FSequenceCounter, TickMs(), AData);
}

void TIdIcmpClient::SendRequest() {
    // The clock starts once the name is resolved and the socket is ready, so
    // the round trip measures the network and not the lookup.
    const std::string address = TIdStack::ResolveAddress(Host);
    FTarget = {};
    (void)TIdStack::ParseIpv4(address, FTarget.data());
    TEchoSocket& socket = AcquireSocket();
    socket.KeepOnlyEchoAnswers(FIdentifier, FSequenceCounter);
    FSendStartTick = TickMs();
    socket.SendDatagram(address, Port, FRequestArea.data(), FRequestLength);
    // A ping socket and the helper send under an identifier of their own
    // choosing; the answers carry that one.
    if (const auto identifier = socket.EchoIdentifier()) FIdentifier = *identifier;
}

void TIdIcmpClient::CollectReply() {
    TReplyStatus status;
    AwaitReply(ReceiveTimeout, status);
    LastStatus = status;
}

void TIdIcmpClient::AwaitReply(int ALimit, TReplyStatus& AStatus) {
    FReceiveArea.fill(0);
    const uint32_t start = TickMs();
    int64_t remaining = ALimit;
    for (;;) {
        const int count =
            ReceiveWithin(FReceiveArea.data(), static_cast<int>(FReceiveArea.size()), static_cast<int>(remaining));
        TIdStack::CheckSocketResult(count);
        if (DecodePacket(count, AStatus)) return;
        remaining = static_cast<int64_t>(ALimit) - ElapsedMs(start, TickMs());
        if (remaining <= 0) {
            DecodePacket(0, AStatus);
            return;
        }
    }
}

bool TIdIcmpClient::DecodePacket(int AByteCount, TReplyStatus& AStatus) {
    if (AByteCount == 0) {
        AStatus.ByteCount = 0;
        AStatus.SourceAddress = "0.0.0.0";
        AStatus.IcmpType = 0;
        AStatus.Sequence = FSequenceCounter;
        AStatus.Ttl = 0;
        AStatus.Kind = TReplyKind::ReplyTimedOut;
        return true;
    }
    AStatus.Kind = TReplyKind::ReplyError;
    const auto received = std::span<const uint8_t>(FReceiveArea).first(static_cast<size_t>(AByteCount));
    const TDecodedReply decoded = DecodeDatagram(received, FIdentifier, FSequenceCounter, FTarget);
    switch (decoded.Verdict) {
    case TDecodeVerdict::Skip: return false;
    case TDecodeVerdict::UnexpectedType: throw EIdIcmpException("Non-echo type response received");
    case TDecodeVerdict::Answer: break;
    }
    AStatus.ByteCount = AByteCount;
    AStatus.SourceAddress = TIdStack::FormatIpv4(decoded.Source);
    AStatus.IcmpType = decoded.IcmpType;
    AStatus.Sequence = decoded.Sequence;
    AStatus.Ttl = decoded.Ttl;
    AStatus.Kind = decoded.Kind;
    return true;
}

void TIdIcmpClient::FireReply(const TReplyStatus& AStatus) {
    if (OnReply) OnReply(this, AStatus);
}
