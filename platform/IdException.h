// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Exceptions raised by the network layer and the echo client. Every one carries
// the text shown to the user; EIdSocketError also carries the system's code.
#include <stdexcept>
#include <string>

class EIdException : public std::runtime_error {
public:
    explicit EIdException(const std::string& AMessage) : std::runtime_error(AMessage) {}
};

// A received ICMP message is malformed or of an unexpected type.
class EIdIcmpException : public EIdException {
public:
    using EIdException::EIdException;
};

// A socket call failed; LastError() is the system's error code.
class EIdSocketError : public EIdException {
public:
    EIdSocketError(int ALastError, const std::string& AMessage) : EIdException(AMessage), FLastError(ALastError) {}
    int LastError() const noexcept { return FLastError; }

private:
    int FLastError;
};

// A socket cannot be opened.
class EIdInvalidSocket : public EIdException {
public:
    EIdInvalidSocket() : EIdException("Cannot allocate socket.") {}
};

class EIdSocketHandleError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdPackageSizeTooBig : public EIdSocketHandleError {
public:
    EIdPackageSizeTooBig() : EIdSocketHandleError("Package Size Too Big.") {}
};

class EIdNotAllBytesSent : public EIdSocketHandleError {
public:
    EIdNotAllBytesSent() : EIdSocketHandleError("Not all bytes sent.") {}
};
