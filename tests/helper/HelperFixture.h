// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// A fixture for driving the installed echo helper directly over its channel,
// as nobody: it starts the helper, reads its Ready, and checks at the end that
// no record carried a descriptor.
#include <gtest/gtest.h>

#include <memory>

#include "HelperProcess.h"
#include "NobodyRun.h"

class HelperDriven : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_NOBODY_RUN();
        helper = std::make_unique<THelperProcess>();
        ASSERT_TRUE(helper->Failure().empty()) << helper->Failure();
        const TReplyRecord ready = helper->ReadReply(5000);
        ASSERT_TRUE(ready.Reply.Valid);
        ASSERT_EQ(ready.Reply.Kind, THelperRecordKind::Ready);
        ASSERT_EQ(ready.Reply.Code, 0u) << "the installed helper opens its raw socket";
        own = ready.Reply.Identifier;
    }
    void TearDown() override {
        if (helper) {
            EXPECT_EQ(helper->RecordsWithAncillaryData(), 0) << "no descriptor ever comes over the channel";
        }
    }

    // Sends an order and reads the one reply about it.
    TReplyRecord Order(const TBytes& ARecord, int AMilliseconds = 2000) {
        EXPECT_TRUE(helper->Send(ARecord));
        return helper->ReadReply(AMilliseconds);
    }

    std::unique_ptr<THelperProcess> helper;
    uint16_t own = 0;  // the identifier the helper puts into its requests
};
