// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "Privileges.h"

#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The capability system calls directly: libcap would be one more library in
// the one program that holds a capability.
bool GetCapabilities(__user_cap_data_struct AData[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, AData) == 0;
}

bool SetCapabilities(const __user_cap_data_struct AData[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, AData) == 0;
}

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif

}  // namespace

bool ForbidNewPrivileges() { return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0; }

int OpenRawIcmpSocket(int AFamily) {
    __user_cap_data_struct caps[2] = {};
    if (GetCapabilities(caps) && (caps[0].permitted & (1u << CAP_NET_RAW))) {
        caps[0].effective |= 1u << CAP_NET_RAW;
        (void)SetCapabilities(caps);  // the socket call then says whether it worked
    }
    const int protocol = AFamily == AF_INET6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
    return socket(AFamily, SOCK_RAW | SOCK_CLOEXEC, protocol);
}

bool DropAllCapabilities() {
    // Root starts with every capability in its sets too; all of them go.
    (void)prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    const __user_cap_data_struct none[2] = {};
    if (!SetCapabilities(none)) return false;
    __user_cap_data_struct left[2] = {};
    if (!GetCapabilities(left)) return false;
    for (const auto& part : left)
        if (part.effective || part.permitted || part.inheritable) return false;
    return true;
}

bool AllowOnlyEchoCalls() {
#if defined(__x86_64__) || defined(__aarch64__)
    // The main loop waits, reads and writes records and datagrams (several
    // at a time, with their receive stamps), sets the TTL and the ICMP type
    // filter, asks whether an IPv6 zone names an interface (an ioctl of that
    // one request, below), and ends. Memory calls stay for the C++
    // runtime; nothing opens, executes, maps a file or makes a socket.
    static const unsigned allowed[] = {
#ifdef __NR_poll
        __NR_poll,
#endif
        __NR_ppoll,   __NR_recvfrom,     __NR_recvmsg,         __NR_recvmmsg, __NR_sendto,
        __NR_sendmsg, __NR_setsockopt,   __NR_clock_gettime,   __NR_brk,      __NR_mmap,
        __NR_munmap,  __NR_rt_sigreturn, __NR_restart_syscall, __NR_exit,     __NR_exit_group,
    };
    constexpr size_t count = sizeof allowed / sizeof allowed[0];
    sock_filter code[4 + 2 * count + 5];
    size_t at = 0;
    code[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    code[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0);
    code[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    // On x86-64 an x32 call number has a high bit set and matches nothing here.
    code[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    for (const unsigned call : allowed) {
        code[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1);
        code[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    }
    // ioctl only as SIOCGIFNAME; the request number is an int, the low half
    // of the argument on these little-endian machines.
    code[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioctl, 0, 3);
    code[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1]));
    code[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SIOCGIFNAME, 0, 1);
    code[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    code[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    const sock_fprog program{static_cast<unsigned short>(at), code};
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
#else
    return false;  // no allow-list written for this architecture
#endif
}
