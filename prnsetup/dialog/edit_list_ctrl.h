#pragma once
// The parameter list (control 1002): a report view whose "Status" cells can
// be edited in place. The first click on a row selects it; a second click on
// the editable cell of that row opens a text box or a choice list over it,
// and the new text goes into the cell when the list gets the focus back.
// The control knows nothing about parameters: the window says which rows are
// editable and which editor a row uses.

#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <vector>

class QComboBox;
class QLineEdit;

namespace prn {

class CEditAbleListCtrl : public QTableWidget {
    Q_OBJECT

  public:
    enum EditorKind { TextEditor = 0, ChoiceEditor = 1 };
    // The ids the editors carry (their object names).
    static constexpr int kTextEditorId = 1010;
    static constexpr int kChoiceEditorId = 1011;

    explicit CEditAbleListCtrl(QWidget* parent = nullptr);
    ~CEditAbleListCtrl() override;

    // Kind 1 replaces the options with options; kind 0 leaves them.
    void SetEditorKind(int kind, const QStringList& options = {});
    // Creates the flag arrays if missing (sized by the columns and rows the
    // list has now), makes column 1 editable and stores the row's flag; a
    // row beyond the row flags is ignored.
    void SetRowEditable(int row, bool editable);
    // Forgets both flag arrays and the options; the current row and column
    // stay. Returns 1.
    int ResetEditing();
    // Stores an open text box's text, or the selected entry of an open
    // choice list, into the editor's cell, and closes the editor.
    void CommitEditor();
    // Deletes every row; the flag arrays go with them.
    void DeleteAllItems();
    // Sizes the columns to their texts, at least `minimum` pixels each where
    // there is room, so that together they fill the list without a
    // horizontal scroll bar; when the texts cannot all fit, the first two
    // columns give way and a cut text carries its whole self as a tooltip.
    // Scrolls back to the left.
    void FitColumns(const std::vector<int>& minimum);

    // What is open now, for the window and the tests.
    QLineEdit* OpenTextEditor() const { return textEditor_; }
    QComboBox* OpenChoiceEditor() const { return choiceEditor_; }
    int EditorKindNow() const { return kind_; }
    int CurrentEditRow() const { return currentRow_; }
    int CurrentEditColumn() const { return currentColumn_; }
    bool RowEditable(int row) const;
    // The texts of a column, row by row.
    std::vector<QString> ColumnTexts(int column) const;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void OnClick(int row, int column);
    void CloseTextEditor();
    void CloseChoiceEditor();
    void SetCell(int row, int column, const QString& text);

    int kind_ = TextEditor;
    QLineEdit* textEditor_ = nullptr;
    QComboBox* choiceEditor_ = nullptr;
    std::vector<int> columnFlags_;
    std::vector<int> rowFlags_;
    bool flagsMade_ = false;
    int currentRow_ = -1;
    int currentColumn_ = -1;
    QStringList options_;
};

}  // namespace prn
