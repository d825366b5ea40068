/*
 * Implements a table whose cells are edited in place with a line edit or a combo box.
 * SetRowEditable sizes per-column and per-row flags to the table on its first call and only ever
 * marks column 1 editable. OnClick opens an editor on the second click of an editable row.
 * CommitEditor writes the editor back when the table regains focus or scrolls vertically.
 * DeleteAllItems and ResetEditing drop the flags so the next SetRowEditable sizes them afresh.
 */
#include "window/dialog/edit_list_ctrl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <utility>

namespace prn {

// Qt's own editing and sorting are off, so only OnClick's editors change cells and row indices
// keep matching rowFlags_.
CEditAbleListCtrl::CEditAbleListCtrl(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    setSortingEnabled(false);
    connect(this, &QTableWidget::cellClicked, this, &CEditAbleListCtrl::OnClick);
}

CEditAbleListCtrl::~CEditAbleListCtrl() = default;

void CEditAbleListCtrl::SetEditorKind(int kind, const QStringList& options) {
    kind_ = kind;
    // A text editor kind keeps whatever option list was set before.
    if (kind == ChoiceEditor) options_ = options;
}

void CEditAbleListCtrl::SetRowEditable(int row, bool editable) {
    if (!flagsMade_) {
        // The flags are sized to the rows present now; rows added later stay uneditable until the
        // flags are dropped and made again.
        columnFlags_.assign(static_cast<size_t>(columnCount()), 0);
        rowFlags_.assign(static_cast<size_t>(rowCount()), 0);
        flagsMade_ = true;
    }
    // A table with a single column has no editable column.
    if (columnFlags_.size() > 1) columnFlags_[1] = 1;
    if (row >= 0 && static_cast<size_t>(row) < rowFlags_.size())
        rowFlags_[static_cast<size_t>(row)] = editable ? 1 : 0;
}

// Drops the flags and options but leaves an open editor as it is; the result is always 1.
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

// Clearing the flags as well means rows added afterwards get flags sized to the new row count.
void CEditAbleListCtrl::DeleteAllItems() {
    setRowCount(0);
    columnFlags_.clear();
    rowFlags_.clear();
    flagsMade_ = false;
}

std::vector<QString> CEditAbleListCtrl::ColumnTexts(int column) const {
    std::vector<QString> texts;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem* cell = item(row, column);
        // A row without an item gives an empty string, so the vector holds one entry per row.
        texts.push_back(cell ? cell->text() : QString());
    }
    return texts;
}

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

void CEditAbleListCtrl::CommitEditor() {
    if (textEditor_ != nullptr) {
        SetCell(currentRow_, currentColumn_, textEditor_->text());
        CloseTextEditor();
    }
    if (choiceEditor_ != nullptr) {
        // Only an entry of the list is stored; text typed into the combo's
        // own field is not.
        const int index = choiceEditor_->currentIndex();
        // Index is -1 when no list entry is chosen; the cell then keeps its text.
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
    editor->deleteLater();
}

void CEditAbleListCtrl::CloseChoiceEditor() {
    QComboBox* editor = std::exchange(choiceEditor_, nullptr);
    if (editor == nullptr) return;
    editor->hide();
    editor->deleteLater();
}

void CEditAbleListCtrl::OnClick(int row, int column) {
    // Before the first SetRowEditable nothing can be edited.
    if (!flagsMade_) return;
    if (column < 0 || static_cast<size_t>(column) >= columnFlags_.size() ||
        columnFlags_[static_cast<size_t>(column)] == 0 || !RowEditable(row))
        return;
    currentColumn_ = column;
    // Clicking row 2 and then row 2 again opens an editor on the second click; currentColumn_
    // follows every accepted click.
    if (row != currentRow_) {
        // The first click on a row only selects it.
        currentRow_ = row;
        return;
    }
    const QRect cellRect = visualRect(model()->index(currentRow_, currentColumn_));
    // An editor of the same kind is closed without writing its text back; the other kind is closed
    // only after the new editor is shown.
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
        CloseChoiceEditor();
        textEditor_->setFocus();
        return;
    }
    // A choice editor without options is never opened.
    if (options_.isEmpty()) return;
    choiceEditor_ = new QComboBox(viewport());
    choiceEditor_->setObjectName(QString::number(kChoiceEditorId));
    // Editable with NoInsert: typed text adds no entry, and CommitEditor stores only list entries.
    choiceEditor_->setEditable(true);
    choiceEditor_->setInsertPolicy(QComboBox::NoInsert);
    choiceEditor_->setGeometry(cellRect);
    choiceEditor_->addItems(options_);
    int match = -1;
    for (int i = 0; i < options_.size(); ++i) {
        // The match ignores case, so a cell reading "yes" selects an option "Yes"; with no match
        // the index stays -1 and the edit field is emptied.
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
    // The open editor is written back before the base class handles the focus.
    CommitEditor();
    QTableWidget::focusInEvent(event);
}

void CEditAbleListCtrl::scrollContentsBy(int dx, int dy) {
    QTableWidget::scrollContentsBy(dx, dy);
    // The editor never stays over another row's cell.
    if (dy != 0) CommitEditor();
}

}  // namespace prn
