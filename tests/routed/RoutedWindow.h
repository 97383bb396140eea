// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// What the window tests run by with-router.sh share: the socket kind the run
// must get, and the status column as text.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QStringList>
#include <cstdlib>
#include <string>

#include "Unit1.h"

// QUORVANE_EXPECT_SOCKET: "raw", "datagram", "helper" or "none"; empty when
// the test does not run through with-router.sh.
inline std::string ExpectedSocket() {
    const char* expected = std::getenv("QUORVANE_EXPECT_SOCKET");
    return expected ? expected : "";
}

inline QStringList Column(const QListWidget* AList) {
    QStringList items;
    for (int i = 0; i < AList->count(); ++i) items << AList->item(i)->text();
    return items;
}

// After a run: nothing stays open, and the run went over the kind expected.
inline void ExpectSocketKind(TForm1& AForm) {
    EXPECT_FALSE(AForm.IdIcmpClient1->Engine.IsOpen()) << "nothing stays open between runs";
    const TIcmpAccess access = AForm.IdIcmpClient1->Access.Probe();
    const char* const kinds[] = {"raw", "datagram", "helper", "none"};
    EXPECT_EQ(kinds[static_cast<int>(access)], ExpectedSocket()) << "the run went over the socket kind expected";
}
