// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The host list, the status column and the log stay legible whatever palette
// the desktop gives: measured on the pixels the window draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <functional>

#include "DesktopPalette.h"
#include "TempFolder.h"
#include "Unit1.h"
#include "WindowColours.h"

namespace {

constexpr double kLegible = 4.5;

// The paper is the commonest colour of the area; the ink is what stands out
// most from it. A few pixels of the ink's full colour are enough: antialiased
// glyph edges lie between the two.
struct TInkOnPaper {
    QColor Paper;
    QColor Ink;
    double Contrast = 1;
    int InkPixels = 0;
};

TInkOnPaper Measure(const QImage& AShot, QRect AArea) {
    QHash<QRgb, int> counts;
    for (int y = AArea.top(); y <= AArea.bottom(); ++y)
        for (int x = AArea.left(); x <= AArea.right(); ++x) ++counts[AShot.pixel(x, y)];
    TInkOnPaper m;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), m.Paper = QColor(it.key());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double contrast = ContrastRatio(QColor(it.key()), m.Paper);
        if (contrast > m.Contrast) m.Contrast = contrast, m.Ink = QColor(it.key());
        if (contrast >= kLegible) m.InkPixels += it.value();
    }
    return m;
}

std::string Describe(const TInkOnPaper& AMeasure) {
    return "ink " + AMeasure.Ink.name().toStdString() + " on paper " + AMeasure.Paper.name().toStdString() + ": " +
           std::to_string(AMeasure.Contrast) + ":1, " + std::to_string(AMeasure.InkPixels) + " legible pixels";
}

struct TPaletteCase {
    const char* Name;
    std::function<QPalette()> Palette;
    bool SwitchedWhileOpen;  // the desktop changes theme after the window is built
};

void PrintTo(const TPaletteCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class Legibility : public ::testing::TestWithParam<TPaletteCase> {
protected:
    Legibility() : cwd(folder.Path()) {}
    TTempFolder folder;
    TWorkingDirectory cwd;
};

}  // namespace

TEST_P(Legibility, TextStandsOutFromItsPaper) {
    const TPaletteCase& c = GetParam();
    std::unique_ptr<TApplicationPalette> desktop;
    if (!c.SwitchedWhileOpen) desktop = std::make_unique<TApplicationPalette>(c.Palette());
    TForm1 form;
    form.AppendHostEntries({"router : 192.168.1.1", "nas : 192.168.1.20", "printer : printer.lan"});
    for (const char* status : {"On", "Off", "On"}) form.ListBoxStatus->addItem(QString::fromLatin1(status));
    for (const char* line :
         {"Pinging \"192.168.1.1\"...", "Reply from 192.168.1.1: bytes=72 time<1ms TTL=64", "Request timed out."})
        form.AppendLogLine(line);
    form.show();
    if (c.SwitchedWhileOpen) desktop = std::make_unique<TApplicationPalette>(c.Palette());
    QApplication::processEvents();

    const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = shot.width() / static_cast<qreal>(form.width());
    struct TArea {
        const char* Name;
        QWidget* Viewport;
    };
    const TArea areas[] = {{"host list", form.ListBoxAlias_IP->viewport()},
                           {"status column", form.ListBoxStatus->viewport()},
                           {"log", form.Memo1->viewport()}};
    for (const TArea& area : areas) {
        const QRect inWindow(area.Viewport->mapTo(&form, QPoint(0, 0)), area.Viewport->size());
        const QRect scaled(inWindow.topLeft() * scale, inWindow.size() * scale);
        const TInkOnPaper m = Measure(shot, scaled.adjusted(2, 2, -2, -2));
        EXPECT_GE(m.Contrast, kLegible) << c.Name << ", " << area.Name << ": " << Describe(m);
        EXPECT_GE(m.InkPixels, 20) << c.Name << ", " << area.Name << ": " << Describe(m);
    }
    // The layout's own colour stays where it fixes one.
    EXPECT_EQ(form.ListBoxAlias_IP->palette().color(QPalette::Base), kHostListPaper);
}

INSTANTIATE_TEST_SUITE_P(Palettes, Legibility,
                         ::testing::Values(TPaletteCase{"default", [] { return QApplication::palette(); }, false},
                                           TPaletteCase{"dark desktop", DarkDesktopPalette, false},
                                           TPaletteCase{"partly dark", PartlyDarkPalette, false},
                                           TPaletteCase{"switched to dark while open", DarkDesktopPalette, true}),
                         [](const ::testing::TestParamInfo<TPaletteCase>& AInfo) {
                             std::string name = AInfo.param.Name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The tint standing in for the caption-gradient colour: a third of the
// highlight, less where that would leave the text faint, none where even the
// palette's base is too close to its text.
TEST(CaptionGradient, KeepsTheTextLegible) {
    struct TRow {
        QColor Highlight, Base, Text;
        QColor Expected;
    };
    const TRow rows[] = {
        {QColor(48, 140, 198), Qt::white, Qt::black, QColor(186, 217, 236)},
        {QColor(61, 174, 233), QColor(35, 38, 41), QColor(239, 240, 241), QColor(44, 83, 105)},
        {QColor(255, 200, 0), QColor(30, 30, 30), QColor(200, 200, 200), QColor(80, 68, 23)},
        {QColor(255, 200, 0), QColor(30, 30, 30), QColor(60, 60, 60), QColor(30, 30, 30)},
    };
    for (const TRow& r : rows) {
        QPalette palette;
        palette.setColor(QPalette::Highlight, r.Highlight);
        palette.setColor(QPalette::Base, r.Base);
        palette.setColor(QPalette::Text, r.Text);
        EXPECT_EQ(CaptionGradientColour(palette), r.Expected)
            << r.Highlight.name().toStdString() << " over " << r.Base.name().toStdString();
    }
}

TEST(CaptionGradient, ContrastRatioEnds) {
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(QColor(192, 220, 192), QColor(192, 220, 192)), 1.0);
}
