// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "PingRun.h"

#include "EchoBatch.h"
#include "IcmpRights.h"
#include "IdIcmpClient.h"
#include "ReplyLine.h"

std::string MissingRights(TIdIcmpClient& AClient) { return IcmpRightsWarningFor(AClient.Access); }

namespace {

THostKind KindOf(const TReplyStatus& AStatus) {
    if (IsTimeOut(AStatus)) return THostKind::Timeout;
    switch (AStatus.Kind) {
    case TReplyKind::ReplyUnreachable: return THostKind::Unreachable;
    case TReplyKind::ReplyTtlExceeded: return THostKind::TtlExceeded;
    case TReplyKind::ReplyTimedOut: return THostKind::Timeout;
    default: return THostKind::Reply;
    }
}

}  // namespace

void PingHosts(TIdIcmpClient& AClient, const std::vector<TListHost>& AHosts, int ALimitMs, const THostDone& ADone,
               const TWhileWaiting& AWhileWaiting) {
    AClient.ReceiveTimeout = ALimitMs;
    TEchoBatch batch(
        AClient,
        [&AHosts](size_t AIndex, std::string& AAddress) {
            if (AIndex >= AHosts.size()) return false;
            AAddress = AHosts[AIndex].Address;
            return true;
        },
        AWhileWaiting);
    for (size_t i = 0; i < AHosts.size(); ++i) {
        THostResult result;
        result.Host = AHosts[i];
        AClient.Host = AHosts[i].Address;
        try {
            batch.Exchange(i, AHosts[i].Address);
            const TReplyStatus& status = AClient.LastStatus;
            result.Kind = KindOf(status);
            result.RoundTripNs = status.RoundTripNs;
            result.Ttl = status.Ttl;
        } catch (...) {
            // A name that does not resolve, a send the system refuses: Off,
            // as the window counts it.
            result.Kind = THostKind::Error;
        }
        ADone(i, result);
    }
}
