// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// A component that sends ICMP echo requests to a host and receives what
// answers them, over the transport its access policy gives.
#include <cstdint>
#include <string>
#include <vector>

#include "EchoAccess.h"
#include "EchoEngine.h"
#include "IdComponent.h"

class TIdRawBase : public TIdComponent {
public:
    explicit TIdRawBase(TComponent* AOwner = nullptr);
    ~TIdRawBase() override;

    int GetBufferSize() const { return static_cast<int>(FBuffer.size()); }
    void SetBufferSize(int AValue);

    // Raw socket, ping socket or echo helper, and what is refused: decided
    // once per component, not per process.
    TEchoAccess Access;
    // Every request in flight and the transport that carries them, opened by
    // the first send and closed when nothing is in flight: where a single
    // raw socket per exchange once was.
    TEchoEngine Engine{Access};

private:
    std::vector<uint8_t> FBuffer;  // sized by BufferSize; kept for users of the base

public:
    std::string Host;
    int32_t Port = 0;            // ICMP has no ports: kept for users of the base, not sent
    int32_t ReceiveTimeout = 0;  // milliseconds
    int32_t Protocol = 255;

protected:
    int32_t OutgoingTtl = 128;
};
