// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// One echo request to each host, many in flight, the results handed on in
// list order as they come in: the window's Ping All without the window.
#include <functional>
#include <string>
#include <vector>

#include "PingFormats.h"

class TIdIcmpClient;

// "" when this process gets some way to send echo requests (raw socket, ping
// socket or the installed helper); else the advice the window gives.
std::string MissingRights(TIdIcmpClient& AClient);

using THostDone = std::function<void(size_t AIndex, const THostResult& AResult)>;
// Called while the run waits, at least every 200 ms.
using TWhileWaiting = std::function<void()>;

void PingHosts(TIdIcmpClient& AClient, const std::vector<TListHost>& AHosts, int ALimitMs, const THostDone& ADone,
               const TWhileWaiting& AWhileWaiting);
