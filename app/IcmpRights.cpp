#include "IcmpRights.h"

std::string IcmpRightsWarning(TIcmpAccess AAccess, const std::string& AProgramPath) {
    if (AAccess != TIcmpAccess::None) return {};
    return "Quorvane cannot send ICMP echo requests: this user may open neither a raw ICMP socket "
           "nor an ICMP datagram (ping) socket, so every ping will time out.\n\n"
           "Grant one of them:\n"
           "\u2022 give the program the raw-socket capability:\n"
           "    sudo setcap cap_net_raw+ep " +
           AProgramPath +
           "\n"
           "\u2022 or let your groups open ping sockets:\n"
           "    sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n"
           "  (add the setting to /etc/sysctl.d/ to keep it).";
}
