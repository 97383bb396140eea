// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "DirectHelper.h"

#include <array>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EchoSecret.h"
#include "HelperRecord.h"
#include "IcmpPacket.h"
#include "ProcessOps.h"
#include "Samples.h"

TDirectHelper::TDirectHelper() {
    int pair[2];
    if (!OpenRecordPair(pair)) return;
    const pid_t child = SpawnWithChannel(OwnProgramFolder() + "/../libexec/quorvane/quorvane-icmp-helper", pair[1]);
    close(pair[1]);
    FChannel = pair[0];
    if (child < 0) return;
    FChild = child;
    std::array<uint8_t, kHelperMaxReply> record;
    pollfd entry{FChannel, POLLIN, 0};
    const ssize_t got = poll(&entry, 1, 5000) == 1 ? recv(FChannel, record.data(), record.size(), 0) : -1;
    const THelperReply ready =
        ParseHelperReply(std::span<const uint8_t>(record.data(), static_cast<size_t>(std::max<ssize_t>(got, 0))));
    if (!ready.Valid || ready.Kind != THelperRecordKind::Ready || ready.Code != 0) {
        close(FChannel);
        FChannel = -1;
        ReapChild(FChild);
        FChild = -1;
    }
}

TDirectHelper::~TDirectHelper() {
    if (FChannel >= 0) close(FChannel);
    if (FChild > 0) ReapChild(FChild);
}

double TDirectHelper::Exchange(uint16_t ASequence) {
    std::array<uint8_t, kEchoRequestLength> request;
    BuildEchoRequest(request, 0, ASequence, 0, DrawEchoSecret(), "");
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::array<uint8_t, kHelperMaxOrder> order;
    const size_t length = BuildEchoOrder(order, loopback, 64, 1000, request);
    std::array<uint8_t, kHelperMaxReply> record;
    const auto start = TClock::now();
    if (send(FChannel, order.data(), length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) return -1;
    const ssize_t got = recv(FChannel, record.data(), record.size(), 0);
    const double took = MicrosecondsSince(start);
    if (got <= 0) return -1;
    const THelperReply reply = ParseHelperReply(std::span<const uint8_t>(record.data(), static_cast<size_t>(got)));
    return reply.Valid && reply.Kind == THelperRecordKind::Answer && reply.Sequence == ASequence ? took : -1;
}
