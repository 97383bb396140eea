// quorvane-icmp-helper: sends ICMP echo requests for the unprivileged window.
// Started by the window's process with one end of a SOCK_SEQPACKET socket pair
// as its standard input and nothing else; it ends when that channel closes.
#include <cstdio>
#include <sys/socket.h>

namespace {

constexpr int kChannel = 0;

// True when AHandle is a local sequenced-packet socket, as only the window's
// process hands over.
bool IsChannel(int AHandle) {
    int domain = 0;
    int type = 0;
    socklen_t length = sizeof domain;
    if (getsockopt(AHandle, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) return false;
    length = sizeof type;
    if (getsockopt(AHandle, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return false;
    return domain == AF_UNIX && type == SOCK_SEQPACKET;
}

}  // namespace

int main() {
    if (!IsChannel(kChannel)) {
        std::fputs("usage: quorvane-icmp-helper is started by quorvane, not by hand\n", stderr);
        return 2;
    }
    return 0;
}
