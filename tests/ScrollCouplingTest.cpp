// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The status column follows what the user does to the host list's scroll bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include "Unit1.h"

namespace {

class ScrollCoupling : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> entries;
        for (int i = 0; i < 60; ++i) {
            entries.push_back("host" + std::to_string(i) + " : 127.0.0.1");
            form.ListBoxStatus->addItem(i % 2 ? QStringLiteral("On") : QStringLiteral("Off"));
        }
        form.AppendHostEntries(entries);
        form.show();
        QApplication::processEvents();
        ASSERT_GT(HostBar()->maximum(), 10);
    }

    QScrollBar* HostBar() { return form.ListBoxAlias_IP->verticalScrollBar(); }
    QScrollBar* StatusBar() { return form.ListBoxStatus->verticalScrollBar(); }

    static void Wheel(QWidget* AViewport, int ANotches) {
        const QPointF at(AViewport->width() / 2.0, AViewport->height() / 2.0);
        QWheelEvent wheel(at, AViewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * ANotches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(AViewport, &wheel);
    }

    // The centre of a part of a scroll bar (arrow, page area, thumb).
    static QPoint PartOf(QScrollBar* ABar, QStyle::SubControl APart) {
        QStyleOptionSlider option;
        option.initFrom(ABar);
        option.orientation = ABar->orientation();
        option.minimum = ABar->minimum();
        option.maximum = ABar->maximum();
        option.sliderPosition = ABar->sliderPosition();
        option.sliderValue = ABar->value();
        option.singleStep = ABar->singleStep();
        option.pageStep = ABar->pageStep();
        option.subControls = QStyle::SC_All;
        return ABar->style()->subControlRect(QStyle::CC_ScrollBar, &option, APart, ABar).center();
    }

    TForm1 form;
};

}  // namespace

TEST_F(ScrollCoupling, WheelAndScrollBarMoveBothLists) {
    Wheel(form.ListBoxAlias_IP->viewport(), 1);
    EXPECT_GT(HostBar()->value(), 0);
    EXPECT_EQ(StatusBar()->value(), HostBar()->value()) << "wheel";

    QTest::mouseClick(HostBar(), Qt::LeftButton, Qt::NoModifier, PartOf(HostBar(), QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(StatusBar()->value(), HostBar()->value()) << "arrow";

    const int beforePage = HostBar()->value();
    QTest::mouseClick(HostBar(), Qt::LeftButton, Qt::NoModifier, PartOf(HostBar(), QStyle::SC_ScrollBarAddPage));
    EXPECT_GT(HostBar()->value(), beforePage);
    EXPECT_EQ(StatusBar()->value(), HostBar()->value()) << "track";

    const QPoint thumb = PartOf(HostBar(), QStyle::SC_ScrollBarSlider);
    QTest::mousePress(HostBar(), Qt::LeftButton, Qt::NoModifier, thumb);
    QMouseEvent drag(QEvent::MouseMove, QPointF(thumb.x(), thumb.y() + 40),
                     HostBar()->mapToGlobal(QPointF(thumb.x(), thumb.y() + 40)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(HostBar(), &drag);
    QTest::mouseRelease(HostBar(), Qt::LeftButton, Qt::NoModifier, QPoint(thumb.x(), thumb.y() + 40));
    EXPECT_EQ(StatusBar()->value(), HostBar()->value()) << "thumb drag";

    Wheel(form.ListBoxAlias_IP->viewport(), -2);
    EXPECT_EQ(StatusBar()->value(), HostBar()->value()) << "wheel back";
}

TEST_F(ScrollCoupling, OnlyUserScrollingOfTheHostListIsPassedOn) {
    Wheel(form.ListBoxStatus->viewport(), 3);
    EXPECT_GT(StatusBar()->value(), 0);
    EXPECT_EQ(HostBar()->value(), 0) << "the status column does not move the host list";

    StatusBar()->setValue(0);
    form.ListBoxAlias_IP->scrollToItem(form.ListBoxAlias_IP->item(50));
    EXPECT_GT(HostBar()->value(), 0);
    EXPECT_EQ(StatusBar()->value(), 0) << "a programmatic scroll";

    HostBar()->setValue(0);
    form.ListBoxAlias_IP->setFocus();
    form.ListBoxAlias_IP->setCurrentRow(0);
    QTest::keyClick(form.ListBoxAlias_IP, Qt::Key_End);
    EXPECT_GT(HostBar()->value(), 0);
    EXPECT_EQ(StatusBar()->value(), 0) << "a keyboard move";
}
