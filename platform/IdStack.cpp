// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IdStack.h"

#include "IdException.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <net/if.h>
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

namespace {

[[noreturn]] void RaiseNotFound() {
    throw EIdSocketError(EAI_NONAME, SocketErrorMessage(EAI_NONAME, "Host not found."));
}

// The first address of AFamily that the resolver gives for AHost; false when
// it has none of that family. Raises EIdSocketError for a lookup that failed
// otherwise, with ANoAddressOk false for every failure.
bool LookUp(const std::string& AHost, int AFamily, bool ANoAddressOk, TIpAddress& AAddress) {
    addrinfo hints{};
    hints.ai_family = AFamily;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(AHost.c_str(), nullptr, &hints, &found);
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    if (status != 0) {
        const bool noAddress = status == EAI_NONAME || status == EAI_NODATA || status == EAI_ADDRFAMILY;
        if (ANoAddressOk && noAddress) return false;
        const bool noSuchName = status == EAI_NONAME || status == EAI_NODATA || status == EAI_FAIL;
        const int code = status == EAI_SYSTEM ? errno : status;
        throw EIdSocketError(code, SocketErrorMessage(code, noSuchName ? "Host not found." : gai_strerror(status)));
    }
    for (const addrinfo* it = found; it; it = it->ai_next) {
        if (it->ai_family != AFamily) continue;
        if (AFamily == AF_INET) {
            TIpv4Address bytes;
            std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr, 4);
            AAddress = TIpAddress::Ipv4(bytes);
        } else {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(it->ai_addr);
            AAddress = TIpAddress::Ipv6(in6->sin6_addr.s6_addr, in6->sin6_scope_id);
        }
        return true;
    }
    if (ANoAddressOk) return false;
    RaiseNotFound();
}

void RefuseNul(const std::string& AHost) {
    // A name with a NUL byte would be cut at it by the lookup and find another
    // host than the one typed: no host has such a name.
    if (AHost.find('\0') != std::string::npos) RaiseNotFound();
}

}  // namespace

void ResolveAddressBytes(const std::string& AHost, uint8_t ABytes[4]) {
    if (ResolveWithoutLookup(AHost, ABytes)) return;
    RefuseNul(AHost);
    TIpAddress address;
    LookUp(AHost, AF_INET, false, address);
    std::memcpy(ABytes, address.Bytes.data(), 4);
}

bool ParseIpv6(std::string_view AText, TIpAddress& AAddress) {
    // The kernel's parsers stop at a NUL: "::1\0junk" would read as ::1.
    if (AText.find('\0') != std::string_view::npos) return false;
    if (AText.size() >= 2 && AText.front() == '[' && AText.back() == ']') AText = AText.substr(1, AText.size() - 2);
    const size_t percent = AText.find('%');
    const std::string_view bytesText = AText.substr(0, percent);
    char text[INET6_ADDRSTRLEN];
    if (bytesText.empty() || bytesText.size() >= sizeof text) return false;
    std::memcpy(text, bytesText.data(), bytesText.size());
    text[bytesText.size()] = '\0';
    in6_addr bytes{};
    if (inet_pton(AF_INET6, text, &bytes) != 1) return false;
    uint32_t scope = 0;
    if (percent != std::string_view::npos) {
        const std::string_view zone = AText.substr(percent + 1);
        char name[IF_NAMESIZE];
        if (zone.empty() || zone.size() >= sizeof name) return false;
        std::memcpy(name, zone.data(), zone.size());
        name[zone.size()] = '\0';
        // An interface may be given by its index, as the kernel's text does
        // for one that has no name; the index must name one.
        if (ParseDecimal(zone, 0xFFFFFFFFu, scope)) {
            if (scope == 0 || if_indextoname(scope, name) == nullptr) return false;
        } else {
            scope = if_nametoindex(name);
            if (scope == 0) return false;
        }
    }
    if (IN6_IS_ADDR_V4MAPPED(&bytes)) {
        // Such an address names an IPv4 host: it is pinged over IPv4.
        if (scope != 0) return false;
        AAddress = TIpAddress::Ipv4({bytes.s6_addr[12], bytes.s6_addr[13], bytes.s6_addr[14], bytes.s6_addr[15]});
        return true;
    }
    AAddress = TIpAddress::Ipv6(bytes.s6_addr, scope);
    return true;
}

bool ResolveWithoutLookup(const std::string& AHost, TIpAddress& AAddress) {
    TIpv4Address bytes;
    if (ResolveWithoutLookup(AHost, bytes.data())) {
        AAddress = TIpAddress::Ipv4(bytes);
        return true;
    }
    return ParseIpv6(AHost, AAddress);
}

TIpAddress ResolveHost(const std::string& AHost) {
    TIpAddress address;
    if (ResolveWithoutLookup(AHost, address)) return address;
    RefuseNul(AHost);
    // Over IPv4 whenever the name has an IPv4 address; over IPv6 only when
    // it has none.
    if (LookUp(AHost, AF_INET, true, address)) return address;
    LookUp(AHost, AF_INET6, false, address);
    return address;
}

std::string FormatAddress(const TIpAddress& AAddress) {
    if (!AAddress.IsIpv6()) return FormatIpv4(AAddress.Bytes.data());
    char text[INET6_ADDRSTRLEN];
    if (inet_ntop(AF_INET6, AAddress.Bytes.data(), text, sizeof text) == nullptr) return "::";
    std::string result = text;
    if (AAddress.Scope != 0) {
        char name[IF_NAMESIZE];
        result += '%';
        result += if_indextoname(AAddress.Scope, name) ? std::string(name) : std::to_string(AAddress.Scope);
    }
    return result;
}

}  // namespace TIdStack
