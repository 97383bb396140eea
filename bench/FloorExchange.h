#pragma once
// The floor that the echo client is measured against: the least work one echo
// exchange over its own raw socket needs. Open a raw ICMP socket, send one
// 52-byte echo request, poll for the matching reply, close.
#include <cstdint>

struct TFloorOptions {
    int LimitMs = 1000;
    // Lets the kernel drop the ICMP types that can never answer an echo
    // request (our own request looped back among them). The plain floor does
    // without it; the filtered one shows what the filter itself costs or saves.
    bool EchoFilter = false;
};

// One exchange with AAddress (host byte order, e.g. 0x7F000001). True when the
// echo reply with this identifier and sequence came within the limit.
bool FloorExchange(uint32_t AAddress, uint16_t AIdentifier, uint16_t ASequence, const TFloorOptions& AOptions = {});

// Empty when this process may open raw ICMP sockets; otherwise the reason.
const char* RawSocketsUnavailable();
