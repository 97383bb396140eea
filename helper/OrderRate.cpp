// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "OrderRate.h"

#include <algorithm>

int64_t TOrderRate::WaitNs(int64_t ANowNs) {
    if (ANowNs > FLastNs) {
        FCreditNs = std::min(kFullNs, FCreditNs + (ANowNs - FLastNs));
        FLastNs = ANowNs;
    }
    return FCreditNs >= kCostNs ? 0 : kCostNs - FCreditNs;
}
