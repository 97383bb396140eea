// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// A component that owns one raw IPv4 socket and sends to and receives from a
// host through it.
#include <cstdint>
#include <string>
#include <vector>

#include "EchoSocket.h"
#include "IdComponent.h"

class TIdRawBase : public TIdComponent {
public:
    explicit TIdRawBase(TComponent* AOwner = nullptr);
    ~TIdRawBase() override;

    int GetBufferSize() const { return static_cast<int>(FBuffer.size()); }
    void SetBufferSize(int AValue);

    // Opened on first use, closed by its owner. The name is the component's
    // own; the socket may also be a ping socket or the echo helper's.
    TEchoSocket RawSocket;

private:
    std::vector<uint8_t> FBuffer;  // sized by BufferSize; kept for users of the base

public:
    std::string Host;
    int32_t Port = 0;
    int32_t ReceiveTimeout = 0;  // milliseconds
    int32_t Protocol = 255;

protected:
    int32_t OutgoingTtl = 128;

    // The socket, opened if need be, with the outgoing TTL applied on every call.
    TEchoSocket& AcquireSocket();
    // Waits up to ALimit ms (negative: ReceiveTimeout) and reads one datagram:
    // its length, 0 when nothing came in time, -1 when the receive failed.
    int ReceiveWithin(uint8_t* ABuffer, int ALength, int ALimit);
    // Resolves AHost anew and sends ABuffer to it as one datagram.
    void SendToHost(const std::string& AHost, int APort, const uint8_t* ABuffer, int ALength);
};
