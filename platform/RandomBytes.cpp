// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "RandomBytes.h"

#include <cerrno>
#include <sys/random.h>

int RandomBytes(std::span<uint8_t> AOut) {
    size_t filled = 0;
    while (filled < AOut.size()) {
        const ssize_t got = getrandom(AOut.data() + filled, AOut.size() - filled, 0);
        if (got < 0) {
            const int code = errno;
            if (code == EINTR) continue;
            return code;
        }
        filled += static_cast<size_t>(got);
    }
    return 0;
}
