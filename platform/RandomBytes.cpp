// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "RandomBytes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/random.h>

namespace {

constexpr size_t kStoreSize = 4096;
// Above this a request goes to the kernel directly.
constexpr size_t kFromStoreAtMost = 256;

int Draw(uint8_t* AOut, size_t ALength) {
    size_t filled = 0;
    while (filled < ALength) {
        const ssize_t got = getrandom(AOut + filled, ALength - filled, 0);
        if (got < 0) {
            const int code = errno;
            if (code == EINTR) continue;
            return code;
        }
        filled += static_cast<size_t>(got);
    }
    return 0;
}

struct TStore {
    std::array<uint8_t, kStoreSize> Bytes{};
    size_t Left = 0;  // the unused bytes are the last Left ones
};

}  // namespace

int RandomBytes(std::span<uint8_t> AOut) {
    if (AOut.size() > kFromStoreAtMost) return Draw(AOut.data(), AOut.size());
    thread_local TStore store;
    if (store.Left < AOut.size()) {
        const int failed = Draw(store.Bytes.data(), store.Bytes.size());
        if (failed != 0) return failed;
        store.Left = store.Bytes.size();
    }
    const auto unused = store.Bytes.end() - static_cast<std::ptrdiff_t>(store.Left);
    std::copy_n(unused, AOut.size(), AOut.begin());
    std::fill_n(unused, AOut.size(), uint8_t{0});
    store.Left -= AOut.size();
    return 0;
}
