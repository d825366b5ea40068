/*
 * Walks every visible control of one window and reports those whose text would be cut. Each kind
 * of control gets its own measure: the room comes from the control's style or geometry, the need
 * from the control's font. The result is a list of readable lines naming each control, its text
 * and the two pixel counts, so a test can fail with the whole list. Only labels, radio buttons,
 * push buttons, group boxes, combo boxes, line edits, tree widgets and table widgets are checked;
 * any other widget is passed over.
 */
#pragma once
// Finds the controls of a window whose text does not fit: the room each
// kind of control gives its text comes from the style, the text's width
// from the control's own font. Header-only, Qt Widgets.

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

namespace prn::test {

// Formats one finding, for example a control named "ok" with text "Apply" needing 52 px in 40 px
// gives: ok "Apply": needs 52 px, has 40.
inline QString Described(const QWidget* w, const QString& text, int need, int room) {
    return QStringLiteral("%1 \"%2\": needs %3 px, has %4")
        .arg(w->objectName(), text)
        .arg(need)
        .arg(room);
}

// Every visible control of `window` whose text is cut, as readable lines.
// Tree items may be cut if they carry their whole text as a tooltip.
inline QStringList ClippedTexts(QWidget* window) {
    QStringList clipped;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden controls and those belonging to another top-level window (a child dialog, for
        // instance) are skipped, since their size in this window means nothing.
        if (!w->isVisibleTo(window) || w->window() != window) continue;
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QString text = label->text();
            // Rich text is measured as the plain text it shows, because the markup itself never
            // takes room.
            if (label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
                text = QTextDocumentFragment::fromHtml(text).toPlainText();
            // Labels showing a pixmap are skipped along with empty ones.
            if (text.isEmpty() || !label->pixmap().isNull()) continue;
            const QRect room = label->contentsRect();
            // A wrapping label is laid out in its own width with practically unlimited height,
            // then checked on both axes; a wrapped line can still be wider than the room when one
            // word alone does not fit.
            if (label->wordWrap()) {
                const QRect need =
                    fm.boundingRect(QRect(0, 0, room.width(), 10000),
                                    Qt::TextWordWrap | int(label->alignment()), text);
                if (need.height() > room.height() || need.width() > room.width())
                    clipped << Described(w, text, need.height(), room.height()) + " (height)";
            } else {
                // A single-line label compares the text's full width against the contents
                // rectangle.
                const int need = fm.boundingRect(QRect(), 0, text).width();
                if (need > room.width()) clipped << Described(w, text, need, room.width());
            }
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            if (radio->text().isEmpty()) continue;
            QStyleOptionButton opt;
            opt.initFrom(radio);
            opt.text = radio->text();
            // The style's contents rectangle is the room left beside the indicator; the font's
            // height is compared with the whole button, so a squeezed button is reported even when
            // its width suffices.
            const QRect room =
                radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio);
            const int need = fm.horizontalAdvance(radio->text());
            if (need > room.width() || fm.height() > radio->height())
                clipped << Described(w, radio->text(), need, room.width());
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            if (button->text().isEmpty()) continue;
            QStyleOptionButton opt;
            opt.initFrom(button);
            opt.text = button->text();
            // As with radio buttons, room is what the style leaves inside the button's frame and
            // margins, checked in width and height.
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
            const int need = fm.horizontalAdvance(button->text());
            if (need > room.width() || fm.height() > room.height())
                clipped << Described(w, button->text(), need, room.width());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->title().isEmpty()) continue;
            QStyleOptionGroupBox opt;
            opt.initFrom(group);
            opt.text = group->title();
            // Asking the style for both the label and the frame lets the title be checked against
            // the frame edges; the reported need and room are those two widths.
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect frame = group->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                               QStyle::SC_GroupBoxFrame, group);
            const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                               QStyle::SC_GroupBoxLabel, group);
            if (label.right() > frame.right() || label.left() < frame.left())
                clipped << Described(w, group->title(), label.width(), frame.width());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(combo);
            opt.editable = combo->isEditable();
            // Every item is checked against the edit field, not just the current one, because any
            // item can be shown once selected.
            const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                              QStyle::SC_ComboBoxEditField, combo);
            for (int i = 0; i < combo->count(); ++i) {
                const int need = fm.horizontalAdvance(combo->itemText(i));
                if (need > room.width())
                    clipped << Described(w, combo->itemText(i), need, room.width());
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // Password-style echo modes are skipped, since what they show is not the text.
            if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) continue;
            // QLineEdit keeps two pixels each side inside its frame.
            const int frameWidth =
                edit->hasFrame()
                    ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit)
                    : 0;
            // For example, a 100 px edit with a 1 px frame and no text margins has 100 - 2 - 4 =
            // 94 px of room.
            const int room = edit->width() - 2 * frameWidth - 4 - edit->textMargins().left() -
                             edit->textMargins().right();
            const int need = fm.horizontalAdvance(edit->text());
            if (need > room) clipped << Described(w, edit->text(), need, room);
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            // Only column 0 of each item is checked.
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                const QTreeWidgetItem* item = *it;
                const QRect rect = tree->visualItemRect(item);
                const int need = QFontMetrics(tree->font()).horizontalAdvance(item->text(0));
                // Room runs from the item's left edge (after indentation) to the viewport's right
                // edge, less 6 px; a 200 px viewport and an item at 20 px leave 174 px.
                const int room = tree->viewport()->width() - rect.left() - 2 * 3;
                // A cut item is accepted when its tooltip repeats its text exactly.
                if (need > room && item->toolTip(0) != item->text(0))
                    clipped << Described(w, item->text(0), need, room) + " (no tooltip)";
            }
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            const QFontMetrics headerFm(table->horizontalHeader()->font());
            for (int c = 0; c < table->columnCount(); ++c) {
                const QTableWidgetItem* header = table->horizontalHeaderItem(c);
                if (header == nullptr) continue;
                // Header text gets 8 px on top of its width; a header 60 px wide needs 68 px of
                // column. Columns without a header item are skipped.
                const int need = headerFm.horizontalAdvance(header->text()) + 8;
                if (need > table->columnWidth(c))
                    clipped << Described(w, header->text(), need, table->columnWidth(c)) +
                                   " (header)";
            }
        }
    }
    return clipped;
}

}  // namespace prn::test
