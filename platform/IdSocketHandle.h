#pragma once
// One IPv4 socket, owned: the destructor closes it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Which kind of ICMP socket this process may open.
enum class TIcmpAccess { Raw, Datagram, None };

class TIdSocketHandle {
public:
    TIdSocketHandle() = default;
    ~TIdSocketHandle();
    TIdSocketHandle(const TIdSocketHandle&) = delete;
    TIdSocketHandle& operator=(const TIdSocketHandle&) = delete;

    // Opens an IPv4 socket of the given type (SOCK_RAW...) and protocol.
    // A raw ICMP socket also gets a kernel filter that passes only the ICMP
    // types that can answer an echo request. When raw ICMP is refused for
    // want of rights, an ICMP datagram ("ping") socket takes its place; it
    // delivers the same datagrams (see ReceiveDatagram). Raises EIdInvalidSocket.
    void OpenSocket(int ASocketType, int AProtocol);
    // IP_TTL for datagrams sent on this socket. Raises EIdSocketError.
    void SetIpTtl(int AValue);
    // Connects to a dotted IPv4 address and port: the address the socket
    // sends from is then fixed. Raises EIdSocketError.
    void ConnectTo(const std::string& AAddress, int APort);
    // Sends ABuffer as one datagram to a dotted IPv4 address and port.
    // Raises EIdPackageSizeTooBig, EIdSocketError or EIdNotAllBytesSent.
    void SendDatagram(const std::string& AAddress, int APort, const uint8_t* ABuffer, int ALength);
    // True when a datagram can be read within the limit; 0 polls once, -2
    // waits without limit. A failed wait is reported as false.
    bool WaitReadable(int AMilliseconds);
    // One datagram, IP header first; its length, or -1 (errno set). On an
    // ICMP datagram socket the IP header is rebuilt from the source address and
    // TTL, and ICMP errors from the error queue come as the ICMP error message
    // a raw socket would have received.
    int ReceiveDatagram(uint8_t* ABuffer, int ALength);
    // Closes; nothing when closed. (Shutting a raw or datagram socket down
    // first would change nothing: close alone ends it.)
    void ShutAndClose();

    bool IsOpen() const noexcept { return FHandle >= 0; }
    int Handle() const noexcept { return FHandle; }
    bool IsDatagram() const noexcept { return FDatagram; }
    // The echo identifier the kernel puts into requests sent on an ICMP
    // datagram socket (known once the socket has sent), least significant
    // byte first like the request's fields; none on a raw socket.
    std::optional<uint16_t> EchoIdentifier() const;

    // Called before the request leaves: drops what is queued (nothing queued
    // before the request can answer it), and from the first wait that would
    // block, or the second wait, on, queues only the answers to the echo request with this
    // identifier and sequence (least significant byte first, as the request
    // stores them). Attaching the kernel filter costs more than a whole
    // exchange on loopback; an answer that is queued before any wait blocks
    // needs no protection. A ping socket gets only its own answers anyway.
    void KeepOnlyEchoAnswers(uint16_t AIdentifier, uint16_t ASequence);

    // Opens and closes one socket of each kind to learn what this process may use.
    static TIcmpAccess ProbeIcmpAccess();

private:
    int ReceiveFromPingSocket(uint8_t* ABuffer, int ALength);
    int ReceivePingError(uint8_t* ABuffer, int ALength);

    int FHandle = -1;
    bool FDatagram = false;
    bool FErrorQueued = false;  // the last wait saw an error report (ping socket)
    bool FAnswerFilterDue = false;     // attach the answer filter before a wait blocks
    bool FAnswerFilterLooked = false;  // the first wait has looked for a queued answer
    uint16_t FAnswerIdentifier = 0;
    uint16_t FAnswerSequence = 0;
};
