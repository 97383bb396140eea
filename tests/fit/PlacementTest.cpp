// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The window opens at the layout's position where it fits, and within the
// screen's available area where it does not.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QtGlobal>

#include "TempFolder.h"
#include "Unit1.h"
#include "WindowPlacement.h"

namespace {

std::string Text(const QRect& ARect) {
    return std::to_string(ARect.x()) + "," + std::to_string(ARect.y()) + " " + std::to_string(ARect.width()) + "x" +
           std::to_string(ARect.height());
}

}  // namespace

TEST(Placement, WithinTheArea) {
    struct TRow {
        const char* Case;
        QRect Area;
        QSize Frame;
        QPoint Expected;
    };
    const QPoint wanted(322, 109);
    const TRow rows[] = {
        {"fits", {0, 0, 1280, 1024}, {440, 467}, {322, 109}},
        {"fits exactly", {0, 0, 762, 576}, {440, 467}, {322, 109}},
        {"too far right", {0, 0, 640, 1024}, {440, 467}, {200, 109}},
        {"too far down", {0, 0, 1280, 512}, {440, 467}, {322, 45}},
        {"scale 2 on 1280x1024", {0, 0, 640, 512}, {432, 442}, {208, 70}},
        {"a panel on top and left", {48, 30, 592, 482}, {440, 467}, {200, 45}},
        {"wider than the area", {0, 0, 400, 1024}, {440, 467}, {0, 109}},
        {"larger than the area", {10, 20, 400, 300}, {440, 467}, {10, 20}},
        {"area to the left of the wanted point", {-800, 0, 800, 600}, {440, 467}, {-440, 109}},
    };
    for (const TRow& r : rows) EXPECT_EQ(PlaceWithin(r.Area, r.Frame, wanted), r.Expected) << r.Case;
}

// Run on an X server of 1280x1024 at QT_SCALE_FACTOR 1 and 2 (see
// CMakeLists.txt): the scale the test was started for is checked first, so
// that a scale factor Qt ignored does not pass for the other case.
TEST(Placement, OnTheScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "SKIPPED: needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    const QByteArray scaleText = qgetenv("QT_SCALE_FACTOR");
    const qreal scale = scaleText.isEmpty() ? 1.0 : scaleText.toDouble();
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Path());
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QScreen* screen = form.screen();
    ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), scale);
    ASSERT_EQ(screen->geometry().size() * scale, QSize(1280, 1024));
    const QRect area = screen->availableGeometry();
    const QRect frame = form.frameGeometry();
    if (scale == 1.0) {
        EXPECT_EQ(frame.topLeft(), QPoint(322, 109)) << Text(frame);
    } else {
        EXPECT_TRUE(area.contains(frame)) << Text(frame) << " within " << Text(area);
    }
    // The layout keeps its sizes at any scale.
    EXPECT_EQ(form.centralWidget()->size(), QSize(432, 417));
}
