// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <algorithm>
#include <array>

namespace {

// The options QApplication takes on Linux (X11 and Wayland), without their
// dash: those followed by a value, and those that stand alone.
constexpr std::array<std::string_view, 12> kQtValueOptions = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet",
};
constexpr std::array<std::string_view, 5> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

template <size_t N>
bool Contains(const std::array<std::string_view, N>& AList, std::string_view AName) {
    return std::find(AList.begin(), AList.end(), AName) != AList.end();
}

std::string Usage(std::string_view AFolder, std::string_view AHelper) {
    std::string text =
        "Usage: quorvane [QT-OPTION...]\n"
        "       quorvane --help | --version\n"
        "\n"
        "Opens the Quorvane window, which tells whether the hosts of an IPv4 network\n"
        "answer ICMP echo requests (ping). Everything else is done in the window.\n"
        "\n"
        "Options:\n"
        "  -h, --help                  print this help and end\n"
        "      --version               print the version and end\n"
        "\n"
        "Qt options (with one dash or two), passed on to Qt:\n"
        "  -platform NAME[:OPTIONS]    the window system: xcb (X11) or wayland\n"
        "  -display DISPLAY            the X display to open (X11)\n"
        "  -geometry WxH+X+Y           the window's size and place (X11)\n"
        "  -qwindowgeometry WxH+X+Y    the window's size and place\n"
        "  -qwindowtitle TITLE         the window's title\n"
        "  -qwindowicon FILE           the window's icon\n"
        "  -style STYLE                the widget style, such as Fusion\n"
        "  -stylesheet FILE            a Qt style sheet\n"
        "  -platformtheme NAME         the desktop theme plugin\n"
        "  -platformpluginpath PATH    where to look for window system plugins\n"
        "  -plugin NAME                an input plugin to load\n"
        "  -session NAME               the session to restore\n"
        "  -reverse                    lay the window out from right to left\n"
        "  -widgetcount, -nograb, -dograb, -sync\n"
        "                              Qt's debugging aids\n"
        "\n"
        "Files:\n"
        "  PClist.txt   the host list, in the working directory quorvane starts in\n"
        "               (now ";
    text.append(AFolder);
    text +=
        "): read when the window opens,\n"
        "               written only by Save list\n"
        "  ";
    text.append(AHelper);
    text +=
        "\n"
        "               the echo helper, which alone holds cap_net_raw\n"
        "\n"
        "Environment:\n"
        "  DISPLAY, WAYLAND_DISPLAY    the X11 display or the Wayland compositor to\n"
        "                              show the window on\n"
        "  QT_QPA_PLATFORM             xcb or wayland: which of the two to use\n"
        "                              (otherwise the session's own)\n"
        "  QT_SCALE_FACTOR             scales the window, such as 2\n"
        "  QT_STYLE_OVERRIDE           the widget style, as -style\n"
        "\n"
        "See quorvane(1).\n";
    return text;
}

TCommandLineAnswer Refuse(const std::string& AWhy) {
    return {true, "quorvane: " + AWhy + " (quorvane --help lists the options)\n", 2, true};
}

}  // namespace

TCommandLineAnswer AnswerCommandLine(const std::vector<std::string>& AArguments, std::string_view AVersion,
                                     std::string_view AFolder, std::string_view AHelper) {
    bool help = false;
    bool version = false;
    for (size_t i = 0; i < AArguments.size(); ++i) {
        const std::string& argument = AArguments[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
            continue;
        }
        if (argument == "--version") {
            version = true;
            continue;
        }
        if (argument.size() < 2 || argument[0] != '-') return Refuse("unexpected argument '" + argument + "'");
        // Qt takes its options with one dash or two, and -style also as -style=NAME.
        std::string_view name(argument);
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        if (Contains(kQtFlags, name)) continue;
        if (name.starts_with("style=") || name.starts_with("qmljsdebugger=")) continue;
        if (Contains(kQtValueOptions, name)) {
            if (i + 1 == AArguments.size()) return Refuse("option '" + argument + "' needs a value");
            ++i;
            continue;
        }
        return Refuse("unknown option '" + argument + "'");
    }
    if (help) return {true, Usage(AFolder, AHelper), 0, false};
    if (version) return {true, "quorvane " + std::string(AVersion) + "\n", 0, false};
    return {};
}
