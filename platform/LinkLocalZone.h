// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The zone a link-local IPv6 address given without one is sent out of.
#include <cstdint>
#include <string>

// The index of the one interface that can carry such an address: the only
// interface that is up with a carrier, is no loopback, and has an IPv6
// link-local address of its own. 0 when there is none or more than one; AReason then says which.
uint32_t SoleLinkLocalInterface(std::string& AReason);
