// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// A file descriptor closed when it goes out of scope.
#include <cerrno>
#include <unistd.h>

class TFd {
public:
    explicit TFd(int AFd = -1) : FFd(AFd) {}
    ~TFd() { Reset(-1); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release() {
        int fd = FFd;
        FFd = -1;
        return fd;
    }
    // Keeps errno, which the caller may still have to read.
    void Reset(int AFd) {
        if (FFd >= 0) {
            const int code = errno;
            close(FFd);
            errno = code;
        }
        FFd = AFd;
    }
    void Swap(TFd& AOther) noexcept {
        const int fd = FFd;
        FFd = AOther.FFd;
        AOther.FFd = fd;
    }

private:
    int FFd;
};
