/*
 * A table list whose cells are edited in place, one at a time, by a line edit or an editable combo
 * box laid over the cell. SetRowEditable marks which rows may be edited and marks column 1 as the
 * editable column when there are two or more columns. OnClick opens the editor on a second click
 * in such a cell, and CommitEditor writes the editor's text back and closes it; it runs when focus
 * returns to the list and on vertical scrolling. FitColumns shares the viewport width among the
 * columns and sets tooltips on texts that are cut.
 */
#include "prnsetup/dialog/edit_list_ctrl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace prn {

CEditAbleListCtrl::CEditAbleListCtrl(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own item editing stays off; cells change only through the editors this class places
    // itself.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    setSortingEnabled(false);
    // Tab leaves the list for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    connect(this, &QTableWidget::cellClicked, this, &CEditAbleListCtrl::OnClick);
}

CEditAbleListCtrl::~CEditAbleListCtrl() = default;

// Options are stored only for the choice editor; choosing the text editor keeps the earlier
// options.
void CEditAbleListCtrl::SetEditorKind(int kind, const QStringList& options) {
    kind_ = kind;
    if (kind == ChoiceEditor) options_ = options;
}

void CEditAbleListCtrl::SetRowEditable(int row, bool editable) {
    // The flag vectors are sized once, from the row and column counts at the first call; rows
    // added later stay uneditable until ResetEditing or DeleteAllItems.
    if (!flagsMade_) {
        columnFlags_.assign(static_cast<size_t>(columnCount()), 0);
        rowFlags_.assign(static_cast<size_t>(rowCount()), 0);
        flagsMade_ = true;
    }
    if (columnFlags_.size() > 1) columnFlags_[1] = 1;
    if (row >= 0 && static_cast<size_t>(row) < rowFlags_.size())
        rowFlags_[static_cast<size_t>(row)] = editable ? 1 : 0;
}

// Also drops the options, unlike DeleteAllItems; returns 1 in every case.
int CEditAbleListCtrl::ResetEditing() {
    columnFlags_.clear();
    rowFlags_.clear();
    flagsMade_ = false;
    options_.clear();
    return 1;
}

bool CEditAbleListCtrl::RowEditable(int row) const {
    return flagsMade_ && row >= 0 && static_cast<size_t>(row) < rowFlags_.size() &&
           rowFlags_[static_cast<size_t>(row)] != 0;
}

// Removes the rows and forgets the editable flags but keeps the editor kind and options.
void CEditAbleListCtrl::DeleteAllItems() {
    setRowCount(0);
    columnFlags_.clear();
    rowFlags_.clear();
    flagsMade_ = false;
}

void CEditAbleListCtrl::FitColumns(const std::vector<int>& minimum) {
    const int columns = columnCount();
    if (columns == 0) return;
    // The room: the viewport without scroll bars, less the vertical one when
    // the rows will need it.
    const QSize view = maximumViewportSize();
    int room = view.width();
    // Example: viewport 400 wide and 300 high, rows 600 high, scroll bar 16 wide: room is 384.
    if (verticalHeader()->length() > view.height())
        room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    std::vector<int> need(static_cast<size_t>(columns)), width(need.size());
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        const size_t i = static_cast<size_t>(c);
        need[i] = std::max(sizeHintForColumn(c), horizontalHeader()->sectionSizeHint(c));
        width[i] = std::max(need[i], i < minimum.size() ? minimum[i] : 0);
        total += width[i];
    }
    // Too wide: first give up the slack above the texts, then cut the first
    // two columns in proportion.
    for (int c = 0; c < columns && total > room; ++c) {
        const size_t i = static_cast<size_t>(c);
        const int give = std::min(width[i] - need[i], total - room);
        width[i] -= give;
        total -= give;
    }
    const int wide = std::min(columns, 2);
    if (total > room) {
        int fixed = 0;
        for (int c = wide; c < columns; ++c) fixed += width[static_cast<size_t>(c)];
        // Continuing: fixed 60, left max(240, 40) = 240, flexible 250; column 0 gets 100*240/250 =
        // 96 and column 1 gets 144, total 300. The floor of 20 per column can leave the total
        // above the room.
        const int left = std::max(room - fixed, wide * 20);
        if (wide == 2) {
            const int flexible = width[0] + width[1];
            width[0] = width[0] * left / flexible;
            width[1] = left - width[0];
        } else {
            width[0] = left;
        }
    } else {
        // Room to spare goes to the first two columns.
        const int spare = room - total;
        // Example: spare 7 over two columns gives column 0 four and column 1 three.
        for (int c = 0; c < wide; ++c)
            width[static_cast<size_t>(c)] += spare / wide + (c == 0 ? spare % wide : 0);
    }
    for (int c = 0; c < columns; ++c) setColumnWidth(c, width[static_cast<size_t>(c)]);
    // A text the column cuts shows whole when the pointer rests on it.
    const QFontMetrics metrics(font());
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            QTableWidgetItem* cell = item(r, c);
            if (cell == nullptr) continue;
            // A text counts as cut when its width plus 8 pixels exceeds the column; a cell that is
            // not cut has its tooltip cleared.
            const bool cut = metrics.horizontalAdvance(cell->text()) + 8 > columnWidth(c);
            cell->setToolTip(cut ? cell->text() : QString());
        }
    }
    // Returns to the left edge after the widths change.
    horizontalScrollBar()->setValue(0);
}

std::vector<QString> CEditAbleListCtrl::ColumnTexts(int column) const {
    std::vector<QString> texts;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem* cell = item(row, column);
        texts.push_back(cell ? cell->text() : QString());
    }
    return texts;
}

// Cells outside the table are ignored; a missing item is created centred.
void CEditAbleListCtrl::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr) {
        cell = new QTableWidgetItem;
        cell->setTextAlignment(Qt::AlignCenter);
        setItem(row, column, cell);
    }
    cell->setText(text);
}

// Each open editor is written back to the cell it was opened on, then closed.
void CEditAbleListCtrl::CommitEditor() {
    if (textEditor_ != nullptr) {
        SetCell(currentRow_, currentColumn_, textEditor_->text());
        CloseTextEditor();
    }
    if (choiceEditor_ != nullptr) {
        // Only an entry of the list is stored; text typed into the combo's
        // own field is not.
        const int index = choiceEditor_->currentIndex();
        if (index >= 0) SetCell(currentRow_, currentColumn_, choiceEditor_->itemText(index));
        CloseChoiceEditor();
    }
}

// Hiding a focused editor hands the focus to the list, whose focus handler
// commits again: the editor is forgotten before it is hidden.
void CEditAbleListCtrl::CloseTextEditor() {
    QLineEdit* editor = std::exchange(textEditor_, nullptr);
    if (editor == nullptr) return;
    editor->hide();
    // deleteLater lets the editor outlive any event it is handling at the moment.
    editor->deleteLater();
}

void CEditAbleListCtrl::CloseChoiceEditor() {
    QComboBox* editor = std::exchange(choiceEditor_, nullptr);
    if (editor == nullptr) return;
    editor->hide();
    editor->deleteLater();
}

// A click counts only in an editable column of an editable row; currentRow_ keeps the row of the
// last such click.
void CEditAbleListCtrl::OnClick(int row, int column) {
    if (!flagsMade_) return;
    if (column < 0 || static_cast<size_t>(column) >= columnFlags_.size() ||
        columnFlags_[static_cast<size_t>(column)] == 0 || !RowEditable(row))
        return;
    currentColumn_ = column;
    if (row != currentRow_) {
        // The first click on a row only selects it.
        currentRow_ = row;
        return;
    }
    // The rectangle is in viewport coordinates, matching editors created as children of the
    // viewport.
    const QRect cellRect = visualRect(model()->index(currentRow_, currentColumn_));
    // An open editor of the same kind is dropped without committing its text.
    if (kind_ == TextEditor)
        CloseTextEditor();
    else
        CloseChoiceEditor();
    const QTableWidgetItem* cell = item(currentRow_, currentColumn_);
    const QString text = cell ? cell->text() : QString();
    if (kind_ == TextEditor) {
        textEditor_ = new QLineEdit(viewport());
        textEditor_->setObjectName(QString::number(kTextEditorId));
        textEditor_->setGeometry(cellRect);
        textEditor_->setText(text);
        textEditor_->selectAll();
        textEditor_->show();
        // Closing the other kind too leaves at most one editor open.
        CloseChoiceEditor();
        textEditor_->setFocus();
        return;
    }
    // With no options the choice editor is not opened.
    if (options_.isEmpty()) return;
    choiceEditor_ = new QComboBox(viewport());
    choiceEditor_->setObjectName(QString::number(kChoiceEditorId));
    choiceEditor_->setEditable(true);
    // Typed text never becomes a new entry of the list.
    choiceEditor_->setInsertPolicy(QComboBox::NoInsert);
    choiceEditor_->setGeometry(cellRect);
    choiceEditor_->addItems(options_);
    // The cell's text picks its entry ignoring case; with no match the field starts empty at index
    // -1, so committing then stores nothing.
    int match = -1;
    for (int i = 0; i < options_.size(); ++i) {
        if (options_[i].compare(text, Qt::CaseInsensitive) == 0) {
            match = i;
            break;
        }
    }
    choiceEditor_->setCurrentIndex(match);
    if (match < 0) choiceEditor_->setEditText(QString());
    choiceEditor_->show();
    CloseTextEditor();
    choiceEditor_->setFocus();
}

void CEditAbleListCtrl::focusInEvent(QFocusEvent* event) {
    // Committing before the base handler puts the editor's text in the cell when focus comes back
    // to the list.
    CommitEditor();
    QTableWidget::focusInEvent(event);
}

void CEditAbleListCtrl::scrollContentsBy(int dx, int dy) {
    QTableWidget::scrollContentsBy(dx, dy);
    // The editor never stays over another row's cell.
    if (dy != 0) CommitEditor();
}

}  // namespace prn
