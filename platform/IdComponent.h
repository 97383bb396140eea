// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Minimal component model: an owner frees the components it owns, and the
// network layer runs while at least one network component is alive.
#include <vector>

class TComponent {
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const noexcept { return FOwner; }

private:
    TComponent* FOwner;
    std::vector<TComponent*> FOwned;
};

class TIdBaseComponent : public TComponent {
public:
    using TComponent::TComponent;
};

// Counts live network components under a lock: the first one starts the
// network layer, the last one stops it.
class TIdComponent : public TIdBaseComponent {
public:
    explicit TIdComponent(TComponent* AOwner = nullptr);
    ~TIdComponent() override;

    static int LiveCount();
    static bool StackRunning();
};
