// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The window on a real X server (Xvfb): captured to PNG and checked against
// the layout, pixel by pixel where the layout fixes colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "DesktopPalette.h"
#include "TempFolder.h"
#include "Unit1.h"

namespace {

// Where a widget's rectangle lies in the captured window.
QRect InWindow(const TForm1& AForm, const QWidget* AWidget) {
    return QRect(AWidget->mapTo(&AForm, QPoint(0, 0)), AWidget->size());
}

bool HasInk(const QImage& AImage, QRect ABand, QColor ABackground) {
    for (int y = ABand.top(); y <= ABand.bottom(); ++y)
        for (int x = ABand.left(); x <= ABand.right(); ++x) {
            const QColor c = AImage.pixelColor(x, y);
            if (std::abs(c.red() - ABackground.red()) + std::abs(c.green() - ABackground.green()) +
                    std::abs(c.blue() - ABackground.blue()) >
                120)
                return true;
        }
    return false;
}

struct TShot {
    const char* Name;
    const char* OutputVariable;  // where to save the capture
    const char* DefaultOutput;
    bool Dark;
    QSize Size;  // made this large by the user; empty: as it opens
};

void PrintTo(const TShot& AShot, std::ostream* AOut) { *AOut << AShot.Name; }

class Screenshot : public ::testing::TestWithParam<TShot> {};

}  // namespace

TEST_P(Screenshot, WindowWithASavedList) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "SKIPPED: needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    const TShot& param = GetParam();
    std::optional<TApplicationPalette> desktop;
    if (param.Dark) desktop.emplace(DarkDesktopPalette());
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Path());
    WriteBytes("PClist.txt",
               "router : 127.0.0.1\r\nnas : 127.0.0.2\r\nghost : no-such-host.invalid\r\n"
               "printer : localhost\r\n");
    TForm1 form;
    form.FormCreate(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    if (!param.Size.isEmpty()) {
        form.resize(param.Size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == param.Size; }));
    }
    form.btnPingAll->click();  // needs raw sockets; without them every host reads Off
    QTest::qWait(200);

    const QImage shot = form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const char* out = std::getenv(param.OutputVariable);
    ASSERT_TRUE(shot.save(out ? out : param.DefaultOutput));
    const qreal scale = shot.width() / static_cast<qreal>(form.width());
    auto at = [&](QRect ARect) { return QRect((ARect.topLeft() * scale), ARect.size() * scale); };

    // The host list: light green, four rows of text, nothing below them.
    const QRect hosts = at(InWindow(form, form.ListBoxAlias_IP->viewport()));
    const QColor green(192, 220, 192);
    EXPECT_EQ(shot.pixelColor(hosts.right() - 4, hosts.bottom() - 4), green);
    const int row = static_cast<int>(19 * scale);
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(HasInk(shot, QRect(hosts.left() + 2, hosts.top() + r * row + 2, hosts.width() / 2, row - 4), green))
            << "host row " << r;
    EXPECT_FALSE(HasInk(shot, QRect(hosts.left() + 2, hosts.top() + 5 * row, hosts.width() - 4, row), green));

    // The status column right beside it, one status per host row.
    const QRect status = at(InWindow(form, form.ListBoxStatus->viewport()));
    EXPECT_LE(std::abs(status.left() - hosts.right()), static_cast<int>(6 * scale));
    EXPECT_EQ(status.top(), hosts.top());
    const QColor statusPaper = shot.pixelColor(status.right() - 2, status.bottom() - 2);
    ASSERT_EQ(form.ListBoxStatus->count(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(HasInk(shot, QRect(status.left() + 2, status.top() + r * row + 2, status.width() - 6, row - 4),
                           statusPaper))
            << "status row " << r;

    // The log below them in the tooltip colour, holding the run's lines.
    const QRect log = at(InWindow(form, form.Memo1->viewport()));
    EXPECT_EQ(shot.pixelColor(log.right() - 3, log.bottom() - 3), form.Memo1->palette().color(QPalette::Base));
    EXPECT_GT(log.top(), hosts.bottom());
    EXPECT_TRUE(HasInk(shot, log.adjusted(2, 2, -2, -2), form.Memo1->palette().color(QPalette::Base)));
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, Screenshot,
    ::testing::Values(TShot{"light", "QUORVANE_SCREENSHOT", "quorvane-window.png", false, {}},
                      TShot{"dark", "QUORVANE_SCREENSHOT_DARK", "quorvane-window-dark.png", true, {}},
                      TShot{"grown", "QUORVANE_SCREENSHOT_GROWN", "quorvane-window-grown.png", false, QSize(680, 560)}),
    [](const ::testing::TestParamInfo<TShot>& AInfo) { return std::string(AInfo.param.Name); });
