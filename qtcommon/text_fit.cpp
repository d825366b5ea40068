/*
 * Walks a window's labels, radio buttons and push buttons and measures each text against the room
 * its style gives it. A text that does not fit is tried at smaller sizes of the same font, one
 * step at a time, down to kShrinkFloor. The first size that fits is kept. Otherwise the font stays
 * as it was and the whole text becomes a tooltip.
 */
#include "qtcommon/text_fit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace prn {
namespace {

// The room a control gives its text.
QRect TextRoom(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->contentsRect();
    QStyleOptionButton opt;
    opt.initFrom(w);
    // Only radio and push buttons reach here, so the cast holds. The style computes the contents
    // rectangle from this option and the widget.
    opt.text = static_cast<QAbstractButton*>(w)->text();
    const auto element = qobject_cast<QRadioButton*>(w) ? QStyle::SE_RadioButtonContents
                                                        : QStyle::SE_PushButtonContents;
    return w->style()->subElementRect(element, &opt, w);
}

bool Fits(QWidget* w, const QString& text, bool wrap, const QFont& font) {
    const QFontMetrics metrics(font);
    const QRect room = TextRoom(w);
    if (!wrap) return metrics.horizontalAdvance(text) <= room.width();
    const QRect need =
        metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
    return need.width() <= room.width() && need.height() <= room.height();
}

void Shrink(QWidget* w, const QString& text, bool wrap) {
    if (text.isEmpty() || Fits(w, text, wrap, w->font())) return;
    QFont font = w->font();
    const bool pixels = font.pixelSize() > 0;
    const double full = pixels ? font.pixelSize() : font.pointSizeF();
    const double step = pixels ? 1.0 : 0.5;
    // Pixel fonts step by 1 and point fonts by 0.5. A 10 pt font tries 9.5 down to 7.5, and a 16
    // px font tries 15 down to 12, both floors included.
    for (double size = full - step; size >= full * kShrinkFloor; size -= step) {
        if (pixels)
            font.setPixelSize(static_cast<int>(size));
        else
            font.setPointSizeF(size);
        if (Fits(w, text, wrap, font)) {
            w->setFont(font);
            return;
        }
    }
    w->setToolTip(text);
}

}  // namespace

void ShrinkTextsToFit(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Rich-text labels and labels showing a pixmap are left alone.
            if (label->textFormat() != Qt::RichText && label->pixmap().isNull())
                Shrink(w, label->text(), label->wordWrap());
        } else if (qobject_cast<QRadioButton*>(w) || qobject_cast<QPushButton*>(w)) {
            Shrink(w, static_cast<QAbstractButton*>(w)->text(), false);
        }
    }
}

}  // namespace prn
