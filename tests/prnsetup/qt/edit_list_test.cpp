// The editable list on its own: which clicks open which editor, what a
// commit stores, and what survives ResetEditing and scrolling.

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include "prnsetup/dialog/edit_list_ctrl.h"

namespace prn {

// init builds a fresh three by four list before each slot and cleanup destroys it after, so no
// slot sees another's edits; rows 0 and 1 are editable, row 2 is not.
class EditListTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<CEditAbleListCtrl> list_;

    // Clicks the centre of the cell's visual rectangle, then handles events so any editor has
    // opened before the caller checks.
    void Click(int row, int column) {
        const QRect cell = list_->visualRect(list_->model()->index(row, column));
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }
    // A cell without an item reads as an empty string.
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = list_->item(row, column);
        return item ? item->text() : QString();
    }

  private Q_SLOTS:
    void init() {
        list_ = std::make_unique<CEditAbleListCtrl>();
        list_->setColumnCount(4);
        list_->setRowCount(3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                list_->setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        list_->resize(500, 300);
        list_->show();
        QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
        // The flags are set after the rows exist; rows added later have no flag.
        list_->SetRowEditable(0, true);
        list_->SetRowEditable(1, true);
        list_->SetRowEditable(2, false);
    }
    void cleanup() { list_.reset(); }

    // A first click only selects; a second on the same cell opens a text editor over the cell with
    // its whole text selected.
    void firstClickSelectsSecondClickOpens() {
        Click(0, 1);
        QVERIFY(list_->OpenTextEditor() == nullptr);
        Click(0, 1);
        QLineEdit* editor = list_->OpenTextEditor();
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), QStringLiteral("r0c1"));
        QCOMPARE(editor->selectedText(), QStringLiteral("r0c1"));
        QCOMPARE(editor->geometry(), list_->visualRect(list_->model()->index(0, 1)));
        // A first click on another row stores the open editor (the list
        // took the focus) and opens nothing.
        editor->setText(QStringLiteral("edited"));
        list_->setFocus();
        // The focus change alone may not be handled yet, so the editor is committed explicitly
        // before the next click.
        list_->CommitEditor();
        // This is the first click on row 1, so it only selects.
        Click(1, 1);
        QCOMPARE(Cell(0, 1), QStringLiteral("edited"));
        QVERIFY(list_->OpenTextEditor() == nullptr);
    }

    void onlyTheStatusCellOfEditableRowsOpens() {
        // Columns 0, 2 and 3 never open an editor, even on an editable row.
        for (int column : {0, 2, 3}) {
            Click(0, column);
            Click(0, column);
            QVERIFY2(list_->OpenTextEditor() == nullptr, qPrintable(QString::number(column)));
        }
        Click(2, 1);
        Click(2, 1);
        QVERIFY(list_->OpenTextEditor() == nullptr);
        // Rows added after the flags were made are not editable.
        list_->setRowCount(4);
        list_->setItem(3, 1, new QTableWidgetItem(QStringLiteral("new")));
        // The flags cover only the three initial rows, so this has no effect and row 3 stays
        // closed.
        list_->SetRowEditable(3, true);  // beyond the row flags: ignored
        Click(3, 1);
        Click(3, 1);
        QVERIFY(list_->OpenTextEditor() == nullptr);
    }

    void choiceListStoresOnlyASelectedEntry() {
        list_->item(0, 1)->setText(QStringLiteral("on"));
        list_->SetEditorKind(CEditAbleListCtrl::ChoiceEditor,
                             {QStringLiteral("OFF"), QStringLiteral("ON")});
        Click(0, 1);
        Click(0, 1);
        QComboBox* combo = list_->OpenChoiceEditor();
        QVERIFY(combo != nullptr);
        QCOMPARE(combo->count(), 2);
        // "on" matches the "ON" entry, index 1, despite the case.
        QCOMPARE(combo->currentIndex(), 1);  // matched without case
        combo->setCurrentIndex(0);
        list_->CommitEditor();
        // The commit stores the entry's own spelling, "OFF".
        QCOMPARE(Cell(0, 1), QStringLiteral("OFF"));
        QVERIFY(list_->OpenChoiceEditor() == nullptr);

        // A cell matching no entry opens with none selected; typed text is
        // not stored.
        list_->item(1, 1)->setText(QStringLiteral("maybe"));
        Click(1, 1);
        Click(1, 1);
        combo = list_->OpenChoiceEditor();
        QVERIFY(combo != nullptr);
        QCOMPARE(combo->currentIndex(), -1);
        combo->setEditText(QStringLiteral("ON"));
        list_->CommitEditor();
        // Only a selected entry is stored; the typed "ON" is dropped and the cell keeps "maybe".
        QCOMPARE(Cell(1, 1), QStringLiteral("maybe"));
    }

    // With no entries, neither kind of editor opens.
    void choiceListWithoutOptionsOpensNothing() {
        list_->SetEditorKind(CEditAbleListCtrl::ChoiceEditor, {});
        Click(0, 1);
        Click(0, 1);
        QVERIFY(list_->OpenChoiceEditor() == nullptr);
        QVERIFY(list_->OpenTextEditor() == nullptr);
    }

    void afterResetEditingTheOldRowOpensAtOnce() {
        Click(1, 1);  // row 1 is the current row now
        QCOMPARE(list_->CurrentEditRow(), 1);
        // ResetEditing returns the current row and keeps it current, but clears the row flags.
        QCOMPARE(list_->ResetEditing(), 1);
        QCOMPARE(list_->CurrentEditRow(), 1);
        Click(1, 1);
        QVERIFY(list_->OpenTextEditor() == nullptr);  // no flags: nothing editable
        list_->SetRowEditable(1, true);
        list_->SetRowEditable(0, true);
        // The cell is still the current one, so a single click opens the editor.
        Click(1, 1);  // same index as before the reset: opens at once
        QVERIFY(list_->OpenTextEditor() != nullptr);
    }

    void focusOnTheListStoresTheEditor() {
        Click(0, 1);
        Click(0, 1);
        QVERIFY(list_->OpenTextEditor() != nullptr);
        // The typed "42" replaces the selected "r0c1".
        QTest::keyClicks(list_->OpenTextEditor(), QStringLiteral("42"));
        list_->activateWindow();
        list_->setFocus(Qt::MouseFocusReason);
        // The focus change arrives through window activation, so the check is retried until it
        // holds.
        QTRY_VERIFY(list_->OpenTextEditor() == nullptr);
        QCOMPARE(Cell(0, 1), QStringLiteral("42"));
    }

    void verticalScrollStoresTheEditor() {
        // Sixty rows in a 120-pixel view force a vertical scroll bar.
        list_->setRowCount(60);
        for (int r = 3; r < 60; ++r) list_->setItem(r, 1, new QTableWidgetItem(QString::number(r)));
        list_->resize(500, 120);
        Click(0, 1);
        Click(0, 1);
        QVERIFY(list_->OpenTextEditor() != nullptr);
        list_->OpenTextEditor()->setText(QStringLiteral("scrolled"));
        list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QVERIFY(list_->OpenTextEditor() == nullptr);
        QCOMPARE(Cell(0, 1), QStringLiteral("scrolled"));
    }

    void deleteAllItemsForgetsTheFlags() {
        list_->DeleteAllItems();
        QCOMPARE(list_->rowCount(), 0);
        // Even row 0, editable before, now reports false.
        QVERIFY(!list_->RowEditable(0));
    }
};

}  // namespace prn

// Returns a new test object without an owner; the caller must run and delete it.
QObject* MakeEditListTest() {
    return new prn::EditListTest;
}

#include "edit_list_test.moc"
