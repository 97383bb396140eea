// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// An IPv4 or IPv6 address as bytes in network order, with an IPv6 address's
// zone (the interface a link-local address belongs to).
#include <array>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>

// An IPv4 address, first byte first (network order).
using TIpv4Address = std::array<uint8_t, 4>;

struct TIpAddress {
    int Family = AF_INET;             // AF_INET or AF_INET6
    std::array<uint8_t, 16> Bytes{};  // IPv4: the first four
    uint32_t Scope = 0;               // IPv6: the zone's interface index; 0 for none

    TIpAddress() = default;
    // An IPv4 address stands for itself wherever either family may go.
    TIpAddress(const TIpv4Address& AAddress) {  // NOLINT(google-explicit-constructor)
        std::memcpy(Bytes.data(), AAddress.data(), 4);
    }
    static TIpAddress Ipv4(const TIpv4Address& AAddress) { return TIpAddress(AAddress); }
    static TIpAddress Ipv6(const uint8_t ABytes[16], uint32_t AScope = 0) {
        TIpAddress address;
        address.Family = AF_INET6;
        std::memcpy(address.Bytes.data(), ABytes, 16);
        address.Scope = AScope;
        return address;
    }

    bool IsIpv6() const noexcept { return Family == AF_INET6; }
    TIpv4Address Ipv4Bytes() const noexcept { return {Bytes[0], Bytes[1], Bytes[2], Bytes[3]}; }
    size_t Length() const noexcept { return IsIpv6() ? 16 : 4; }
    // fe80::/10: reachable only through the interface its zone names.
    bool IsLinkLocal() const noexcept { return IsIpv6() && Bytes[0] == 0xFE && (Bytes[1] & 0xC0) == 0x80; }

    // The same host: family and bytes (the zone aside).
    bool SameHost(const TIpAddress& AOther) const noexcept {
        return Family == AOther.Family && std::memcmp(Bytes.data(), AOther.Bytes.data(), Length()) == 0;
    }
};
