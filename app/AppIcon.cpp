// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int ASize) {
    QPixmap pixmap(ASize, ASize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ASize / 64.0, ASize / 64.0);  // drawn on the SVG's 64-unit grid
    const QColor frame(0x2f, 0x5d, 0x8a), screen(0xc0, 0xdc, 0xc0), signal(0x2e, 0x8b, 0x57);
    painter.setPen(Qt::NoPen);
    painter.setBrush(frame);
    painter.drawRoundedRect(QRectF(4, 10, 34, 26), 3, 3);
    painter.drawRect(QRectF(16, 36, 10, 6));
    painter.drawRoundedRect(QRectF(10, 42, 22, 4), 2, 2);
    painter.setBrush(screen);
    painter.drawRect(QRectF(8, 14, 26, 18));
    painter.setBrush(signal);
    painter.drawEllipse(QPointF(21, 23), 4, 4);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(signal, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(30, 12, 28, 28), -50 * 16, 100 * 16);
    painter.drawArc(QRectF(30, 4, 44, 44), -47 * 16, 94 * 16);
    painter.setPen(QPen(frame, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 54), QPointF(56, 54));
    return pixmap;
}

}  // namespace

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(DrawIcon(size));
    return icon;
}
