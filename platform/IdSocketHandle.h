#pragma once
// One IPv4 socket, owned: the destructor closes it.
#include <cstddef>
#include <cstdint>
#include <string>

class TIdSocketHandle {
public:
    TIdSocketHandle() = default;
    ~TIdSocketHandle();
    TIdSocketHandle(const TIdSocketHandle&) = delete;
    TIdSocketHandle& operator=(const TIdSocketHandle&) = delete;

    // Opens an IPv4 socket of the given type (SOCK_RAW...) and protocol.
    // A raw ICMP socket also gets a kernel filter that passes only the ICMP
    // types that can answer an echo request. Raises EIdInvalidSocket.
    void OpenSocket(int ASocketType, int AProtocol);
    // IP_TTL for datagrams sent on this socket. Raises EIdSocketError.
    void SetIpTtl(int AValue);
    // Sends ABuffer as one datagram to a dotted IPv4 address and port.
    // Raises EIdPackageSizeTooBig, EIdSocketError or EIdNotAllBytesSent.
    void SendDatagram(const std::string& AAddress, int APort, const uint8_t* ABuffer, int ALength);
    // True when a datagram can be read within the limit; 0 polls once, -2
    // waits without limit. A failed wait is reported as false.
    bool WaitReadable(int AMilliseconds);
    // One datagram, IP header first on a raw socket; its length, or -1 (errno set).
    int ReceiveDatagram(uint8_t* ABuffer, int ALength);
    // Shuts sending down and closes; nothing when closed.
    void ShutAndClose();

    bool IsOpen() const noexcept { return FHandle >= 0; }
    int Handle() const noexcept { return FHandle; }

private:
    int FHandle = -1;
};
