// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IdRawBase.h"

#include <sys/socket.h>

#include "IdStack.h"

TIdRawBase::TIdRawBase(TComponent* AOwner) : TIdComponent(AOwner), FBuffer(8192) {}

TIdRawBase::~TIdRawBase() = default;

void TIdRawBase::SetBufferSize(int AValue) { FBuffer.resize(AValue > 0 ? static_cast<size_t>(AValue) : 0); }

TEchoSocket& TIdRawBase::AcquireSocket() {
    if (!RawSocket.IsOpen()) RawSocket.OpenSocket(SOCK_RAW, Protocol);
    RawSocket.SetIpTtl(OutgoingTtl);
    return RawSocket;
}

int TIdRawBase::ReceiveWithin(uint8_t* ABuffer, int ALength, int ALimit) {
    if (ALength <= 0 || ABuffer == nullptr) return 0;
    if (ALimit < 0) ALimit = ReceiveTimeout;
    if (AcquireSocket().WaitReadable(ALimit)) return AcquireSocket().ReceiveDatagram(ABuffer, ALength);
    return 0;
}

void TIdRawBase::SendToHost(const std::string& AHost, int APort, const uint8_t* ABuffer, int ALength) {
    const std::string address = TIdStack::ResolveAddress(AHost);
    AcquireSocket().SendDatagram(address, APort, ABuffer, ALength);
}
