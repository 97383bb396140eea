// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// quorvane-ping's formats over bytes: aliases and addresses out of entries,
// escaping for each reader, targets left out of the exports, and the command
// line's verdicts.
#include <gtest/gtest.h>

#include "PingFormats.h"
#include "PingOptions.h"

namespace {

TEST(PingFormats, AliasAndAddressOfEntries) {
    const struct {
        std::string Entry, Alias, Address;
    } cases[] = {
        {"pc1 : 192.168.0.1", "pc1", "192.168.0.1"},
        {"db:22 : 10.0.0.5", "db:22", "2 : 10.0.0.5"},  // the window's Ping All pings that too
        {"server1", "server1", "erver"},
        {"", "", ""},
        {"a : b : c", "a", "b : c"},
    };
    for (const auto& c : cases) {
        const TListHost host = HostOfEntry(c.Entry);
        EXPECT_EQ(host.Alias, c.Alias) << c.Entry;
        EXPECT_EQ(host.Address, c.Address) << c.Entry;
    }
}

TEST(PingFormats, EscapesForEachReader) {
    const struct {
        std::string Bytes, Json, Label;
    } cases[] = {
        {"plain", "\"plain\"", "plain"},
        {"say \"hi\"", "\"say \\\"hi\\\"\"", "say \\\"hi\\\""},
        {"back\\slash", "\"back\\\\slash\"", "back\\\\slash"},
        {"M\xC3\xBCller \xE2\x9C\x93", "\"M\xC3\xBCller \xE2\x9C\x93\"", "M\xC3\xBCller \xE2\x9C\x93"},
        {"a\nb", "\"a\\u000ab\"", "a\\nb"},
        {std::string("t\t\x01\x1B\x7F", 5), "\"t\\u0009\\u0001\\u001b\\u007f\"", std::string("t\t\x01\x1B\x7F", 5)},
        {std::string("nul\0", 4), "\"nul\\u0000\"", std::string("nul\0", 4)},
        {"\xE9t\xE9", "\"\xEF\xBF\xBDt\xEF\xBF\xBD\"", "\xEF\xBF\xBDt\xEF\xBF\xBD"},  // Latin-1
        {"\xC0\xAF \xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
         "\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong, surrogate
        {"\xF0\x9F\x98", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonString(c.Bytes), c.Json) << c.Bytes;
        EXPECT_EQ(LabelValue(c.Bytes), c.Label) << c.Bytes;
    }
}

TEST(PingFormats, ResultLinesAndJson) {
    THostResult on{{"pc1", "10.0.0.1"}, THostKind::Reply, 412'345, 64};
    THostResult router{{"far", "10.0.3.3"}, THostKind::Unreachable, 12'050'000, 63};
    THostResult off{{"bell\a", "x"}, THostKind::Timeout, 3'000'000'000, 0};
    THostResult failed{{"n", "no-such-host.invalid"}, THostKind::Error, 0, 0};
    EXPECT_EQ(ResultLine(on), "pc1 : 10.0.0.1  On  0.4 ms\n");
    EXPECT_EQ(ResultLine(router), "far : 10.0.3.3  On  12.1 ms\n");
    EXPECT_EQ(ResultLine(off), "bell\\x07 : x  Off\n");
    EXPECT_EQ(ResultJson(on),
              "{\"alias\":\"pc1\",\"address\":\"10.0.0.1\",\"status\":\"On\",\"rtt_ms\":0.412,\"ttl\":64,\"kind\":"
              "\"reply\"}\n");
    EXPECT_EQ(ResultJson(router),
              "{\"alias\":\"far\",\"address\":\"10.0.3.3\",\"status\":\"On\",\"rtt_ms\":12.050,"
              "\"ttl\":63,\"kind\":\"unreachable\"}\n");
    EXPECT_EQ(ResultJson(off),
              "{\"alias\":\"bell\\u0007\",\"address\":\"x\",\"status\":\"Off\",\"rtt_ms\":null,"
              "\"ttl\":null,\"kind\":\"timeout\"}\n");
    EXPECT_EQ(ResultJson(failed),
              "{\"alias\":\"n\",\"address\":\"no-such-host.invalid\",\"status\":\"Off\","
              "\"rtt_ms\":null,\"ttl\":null,\"kind\":\"error\"}\n");
}

TEST(PingFormats, OpenMetricsOneSeriesPerHostAndEof) {
    const std::vector<THostResult> results = {
        {{"a\"b", "10.0.0.1"}, THostKind::Reply, 2'000'000, 64},
        {{"a\"b", "10.0.0.1"}, THostKind::Reply, 2'000'000, 64},
        {{"off", "10.0.0.2"}, THostKind::Timeout, 3'000'000'000, 0},
    };
    EXPECT_EQ(ResultsOpenMetrics(results, 3.5),
              "# TYPE quorvane_host_up gauge\n"
              "# HELP quorvane_host_up Whether the host answered its echo request (1) or not (0).\n"
              "quorvane_host_up{alias=\"a\\\"b\",address=\"10.0.0.1\"} 1\n"
              "quorvane_host_up{alias=\"off\",address=\"10.0.0.2\"} 0\n"
              "# TYPE quorvane_host_rtt_seconds gauge\n"
              "# HELP quorvane_host_rtt_seconds Round trip of the host's echo request, for the hosts that answered.\n"
              "quorvane_host_rtt_seconds{alias=\"a\\\"b\",address=\"10.0.0.1\"} 0.002\n"
              "# TYPE quorvane_ping_duration_seconds gauge\n"
              "# HELP quorvane_ping_duration_seconds How long the run over all hosts took.\n"
              "quorvane_ping_duration_seconds 3.5\n"
              "# EOF\n");
}

TEST(PingFormats, TargetsLeftOutOfExports) {
    const struct {
        std::string Address;
        bool Valid;
    } cases[] = {
        {"10.0.0.1", true},
        {"nas.lan", true},
        {"a-b.example", true},
        {"", false},
        {"2 : 10.0.0.5", false},
        {"a..b", false},
        {".a", false},
        {"h\xC3\xA9", false},
        {std::string(64, 'a'), false},
        {std::string(63, 'a'), true},
        // IPv6 literals are targets too; a colon outside one is not.
        {"fd50:2::4", true},
        {"[2001:db8::5]", true},
        {"fe80::1%lo", true},
        {"fe80::1%", false},
        {"fd50::2::4", false},
    };
    for (const auto& c : cases) EXPECT_EQ(InvalidTargetReason(c.Address).empty(), c.Valid) << c.Address;

    const std::vector<TListHost> hosts = {
        {"pc 1", "10.0.0.1"}, {"db:22", "2 : 10.0.0.5"}, {"pc 1", "10.0.0.2"}, {"9lives", "nas.lan"}};
    const TExport prometheus = ExportPrometheus(hosts);
    EXPECT_EQ(prometheus.Document,
              "[\n"
              "  {\"targets\": [\"10.0.0.1\"], \"labels\": {\"alias\": \"pc 1\"}},\n"
              "  {\"targets\": [\"10.0.0.2\"], \"labels\": {\"alias\": \"pc 1\"}},\n"
              "  {\"targets\": [\"nas.lan\"], \"labels\": {\"alias\": \"9lives\"}}\n"
              "]\n");
    ASSERT_EQ(prometheus.Warnings.size(), 1u);
    EXPECT_NE(prometheus.Warnings[0].find("db:22"), std::string::npos);
    const TExport smokeping = ExportSmokeping(hosts);
    EXPECT_NE(smokeping.Document.find("\n+ pc_1\nmenu = pc 1\ntitle = pc 1\nhost = 10.0.0.1\n"), std::string::npos);
    EXPECT_NE(smokeping.Document.find("\n+ pc_1_2\n"), std::string::npos);
    EXPECT_NE(smokeping.Document.find("\n+ host_9lives\n"), std::string::npos);
    EXPECT_EQ(smokeping.Warnings.size(), 1u);
    EXPECT_EQ(ExportPrometheus({}).Document, "[]\n");
}

TEST(PingOptions, Verdicts) {
    const struct {
        std::vector<std::string> Arguments;
        bool Good;
    } cases[] = {
        {{}, true},
        {{"-f", "-", "-t", "1", "10.0.0.1"}, true},
        {{"--timeout=60000", "--json"}, true},
        {{"--openmetrics", "--output", "m.prom"}, true},
        {{"--export", "smokeping", "-f", "l.txt"}, true},
        {{"--", "-odd-host"}, true},
        {{"-t", "60001"}, false},
        {{"-t", "-1"}, false},
        {{"-t", ""}, false},
        {{"-t"}, false},
        {{"--json", "--openmetrics"}, false},
        {{"--output", "m.prom"}, false},
        {{"--export", "prometheus", "-t", "5"}, false},
        {{"--json=yes"}, false},
        {{"-f", "a", "-f", "b"}, false},
        {{"-q"}, false},
    };
    for (const auto& c : cases) {
        const TOptionsRead read = ReadPingOptions(c.Arguments);
        std::string shown;
        for (const std::string& argument : c.Arguments) shown += argument + " ";
        EXPECT_EQ(read.Error.empty(), c.Good) << shown << "-> " << read.Error;
        if (!c.Good) {
            EXPECT_EQ(read.Error.find('\n'), std::string::npos) << shown;
        }
    }
    EXPECT_EQ(ReadPingOptions({"--bogus", "--help"}).Error.empty(), false);
    EXPECT_EQ(ReadPingOptions({"10.0.0.1", "--help"}).Options.Command, TPingCommand::Help);
}

}  // namespace
