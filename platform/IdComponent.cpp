// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "IdComponent.h"

#include <algorithm>
#include <mutex>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
    if (FOwner) FOwner->FOwned.push_back(this);
}

TComponent::~TComponent() {
    // Children unlink themselves from FOwned as they go, so always take the last.
    while (!FOwned.empty()) delete FOwned.back();
    if (FOwner) {
        auto& siblings = FOwner->FOwned;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

namespace {
std::mutex gStackLock;
int gLiveComponents = 0;
bool gStackRunning = false;
}  // namespace

TIdComponent::TIdComponent(TComponent* AOwner) : TIdBaseComponent(AOwner) {
    std::lock_guard<std::mutex> guard(gStackLock);
    // POSIX sockets need no library start-up; the flag records the layer's state.
    if (gLiveComponents++ == 0) gStackRunning = true;
}

TIdComponent::~TIdComponent() {
    std::lock_guard<std::mutex> guard(gStackLock);
    if (--gLiveComponents == 0) gStackRunning = false;
}

int TIdComponent::LiveCount() {
    std::lock_guard<std::mutex> guard(gStackLock);
    return gLiveComponents;
}

bool TIdComponent::StackRunning() {
    std::lock_guard<std::mutex> guard(gStackLock);
    return gStackRunning;
}
