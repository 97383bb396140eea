// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// The local address a datagram to ADestination would leave from, as the
// routing table gives it (a UDP socket connected there, nothing sent); false
// when there is no route or the lookup failed.
bool RouteSourceFor(const uint8_t ADestination[4], uint8_t ASource[4]);
