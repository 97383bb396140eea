// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: a sender of crafted ICMP traffic (icmp_flooder, icmp_forger)
// as a child process in the calling thread's network namespace. Every wait is
// bounded; the destructor kills a sender that is still running.
#include <string>
#include <sys/types.h>
#include <vector>

class TFloodProcess {
public:
    TFloodProcess(const std::string& AProgram, const std::vector<std::string>& AArguments);
    ~TFloodProcess();
    TFloodProcess(const TFloodProcess&) = delete;
    TFloodProcess& operator=(const TFloodProcess&) = delete;

    // Empty when the process runs; otherwise why it does not.
    const std::string& Failure() const { return FFailure; }
    // True once the sender reports its first message out, within AMilliseconds.
    bool WaitStarted(int AMilliseconds);
    bool Running();
    // Waits up to AMilliseconds for the end (then kills it); true when it
    // exited with status 0. Report() then holds what it wrote to stderr.
    bool Finish(int AMilliseconds);
    const std::string& Report() const { return FReport; }

private:
    void Reap(int AOptions);
    pid_t FPid = -1;
    int FStdout = -1;
    int FStderr = -1;
    int FStatus = -1;
    std::string FFailure;
    std::string FReport;
};
