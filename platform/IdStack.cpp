// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IdStack.h"

#include "IdException.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>

namespace TIdStack {

namespace {

bool EqualsIgnoringCase(std::string_view AText, std::string_view AUpper) {
    if (AText.size() != AUpper.size()) return false;
    for (size_t i = 0; i < AText.size(); ++i) {
        char c = AText[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != AUpper[i]) return false;
    }
    return true;
}

// A non-empty run of decimal digits no larger than ALimit.
bool ParseDecimal(std::string_view APart, uint32_t ALimit, uint32_t& AValue) {
    if (APart.empty()) return false;
    uint64_t value = 0;
    for (char c : APart) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > ALimit) return false;
    }
    AValue = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

std::string SocketErrorMessage(int ACode, const std::string& ADescription) {
    return "Socket Error # " + std::to_string(ACode) + "\r\n" + ADescription;
}

void CheckSocketResult(int AResult) {
    if (AResult != -1) return;
    const int code = errno;
    throw EIdSocketError(code, SocketErrorMessage(code, std::strerror(code)));
}

bool ParseIpv4(std::string_view AText, uint8_t ABytes[4]) {
    std::string_view parts[4];
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = AText.find('.', start);
        if (count == 4) return false;  // a fifth part
        parts[count++] = AText.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // The last part fills every byte that the earlier ones leave.
    uint32_t address = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        uint32_t byte;
        if (!ParseDecimal(parts[i], 255, byte)) return false;
        address |= byte << (24 - 8 * i);
    }
    static constexpr uint32_t kLastLimit[4] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
    uint32_t last;
    if (!ParseDecimal(parts[count - 1], kLastLimit[count - 1], last)) return false;
    address |= last;
    ABytes[0] = static_cast<uint8_t>(address >> 24);
    ABytes[1] = static_cast<uint8_t>(address >> 16);
    ABytes[2] = static_cast<uint8_t>(address >> 8);
    ABytes[3] = static_cast<uint8_t>(address);
    return true;
}

std::string FormatIpv4(const uint8_t ABytes[4]) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ABytes[0], ABytes[1], ABytes[2], ABytes[3]);
    return text;
}

bool ResolveWithoutLookup(const std::string& AHost, uint8_t ABytes[4]) {
    if (EqualsIgnoringCase(AHost, "LOCALHOST")) {
        static constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};
        std::memcpy(ABytes, kLoopback, 4);
        return true;
    }
    return ParseIpv4(AHost, ABytes);
}

std::string ResolveAddress(const std::string& AHost) {
    uint8_t bytes[4];
    if (EqualsIgnoringCase(AHost, "LOCALHOST")) return "127.0.0.1";
    if (ParseIpv4(AHost, bytes)) return AHost;
    ResolveAddressBytes(AHost, bytes);
    return FormatIpv4(bytes);
}

void ResolveAddressBytes(const std::string& AHost, uint8_t ABytes[4]) {
    if (ResolveWithoutLookup(AHost, ABytes)) return;

    // A name with a NUL byte would be cut at it by the lookup and find another
    // host than the one typed: no host has such a name.
    if (AHost.find('\0') != std::string::npos)
        throw EIdSocketError(EAI_NONAME, SocketErrorMessage(EAI_NONAME, "Host not found."));

    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(AHost.c_str(), nullptr, &hints, &found);
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    if (status != 0) {
        const bool noSuchName = status == EAI_NONAME || status == EAI_NODATA || status == EAI_FAIL;
        const int code = status == EAI_SYSTEM ? errno : status;
        throw EIdSocketError(code, SocketErrorMessage(code, noSuchName ? "Host not found." : gai_strerror(status)));
    }
    for (const addrinfo* it = found; it; it = it->ai_next) {
        if (it->ai_family != AF_INET) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(it->ai_addr);
        std::memcpy(ABytes, &in->sin_addr, 4);
        return;
    }
    throw EIdSocketError(EAI_NONAME, SocketErrorMessage(EAI_NONAME, "Host not found."));
}

}  // namespace TIdStack
