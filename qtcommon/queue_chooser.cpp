/*
 * Shows the QueueEntry list from ListQueues as a one-level tree, one row per entry in order, so a
 * row number is also the entry's index in queues_. ChooseQueue lists the queues, runs the dialog
 * modally and reads back the selected row's name. The Ok button follows the selection through
 * UpdateOk, and activating a row accepts at once.
 */
#include "qtcommon/queue_chooser.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace prn {
namespace {
constexpr int kDescriptionColumn = 2;
constexpr int kNoteColumn = 3;
constexpr int kMaxListWidth = 900;
}  // namespace

QueueChooserDlg::QueueChooserDlg(const QString& title,
                                 std::optional<std::vector<QueueEntry>> queues, QWidget* parent)
    : QDialog(parent), queues_(queues.value_or(std::vector<QueueEntry>{})) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8(choosertext::kPrompt), this));

    list_ = new QTreeWidget(this);
    list_->setObjectName("queueList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels(
        {QString::fromUtf8(choosertext::kQueue), QString::fromUtf8(choosertext::kPort),
         QString::fromUtf8(choosertext::kDescription), QString::fromUtf8(choosertext::kNote)});
    for (const QueueEntry& q : queues_) {
        std::string port = PortKindName(q.kind);
        // The address, when the entry has one, follows the kind in the same column, separated by a
        // space.
        if (!q.address.empty()) port += " " + q.address;
        list_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromStdString(q.name), QString::fromStdString(port),
                        QString::fromStdString(q.description), QString::fromStdString(q.reason)}));
    }
    // A spooler without descriptions repeats the names: no need to show them
    // twice; nor an empty note column when every queue can be used.
    list_->setColumnHidden(kDescriptionColumn,
                           std::all_of(queues_.begin(), queues_.end(), [](const QueueEntry& q) {
                               return q.description == q.name;
                           }));
    list_->setColumnHidden(kNoteColumn, std::all_of(queues_.begin(), queues_.end(),
                                                    [](const QueueEntry& q) { return q.usable; }));
    // Wide enough for every shown column's text, within reason.
    int width = 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width();
    for (int col = 0; col < list_->columnCount(); ++col) {
        // Each column is sized to its contents first so that columnWidth reports its text's width;
        // hidden columns are sized but left out of the sum.
        list_->resizeColumnToContents(col);
        if (!list_->isColumnHidden(col)) width += list_->columnWidth(col);
    }
    // A sum of 1200 pixels, for example, is capped at 900.
    list_->setMinimumWidth(std::min(width, kMaxListWidth));
    layout->addWidget(list_);

    note_ = new QLabel(this);
    note_->setObjectName("note");
    note_->setWordWrap(true);
    if (!queues)
        note_->setText(QString::fromUtf8(choosertext::kUnavailable));
    else if (queues_.empty())
        note_->setText(QString::fromUtf8(choosertext::kNoQueues));
    // When queues were listed, neither text is set and the note stays hidden.
    note_->setVisible(!note_->text().isEmpty());
    layout->addWidget(note_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &QueueChooserDlg::UpdateOk);
    // Activating a row (double-click or Enter) accepts without going through Ok.
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem*, int) { accept(); });

    // In single selection, making the first row current also selects it, so Ok starts enabled
    // whenever there is a row.
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    UpdateOk();
    // At least 420 pixels wide, even when the size hint is narrower.
    resize(std::max(sizeHint().width(), 420), sizeHint().height());
}

std::string QueueChooserDlg::Chosen() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return {};
    const int row = list_->indexOfTopLevelItem(selected.front());
    // A row outside queues_ gives an empty name rather than an out-of-range read.
    return row >= 0 && row < static_cast<int>(queues_.size()) ? queues_[row].name : std::string{};
}

void QueueChooserDlg::UpdateOk() {
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!list_->selectedItems().isEmpty());
}

std::optional<std::string> ChooseQueue(const LinkServices& services, const QString& title) {
    std::vector<QueueEntry> queues;
    std::optional<std::vector<QueueEntry>> listed;
    if (ListQueues(services, queues)) listed = std::move(queues);
    QueueChooserDlg dialog(title, std::move(listed));
    // Any result but Accepted, including closing the window, counts as a cancel.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::string chosen = dialog.Chosen();
    // An accept with nothing selected is treated as a cancel too.
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

}  // namespace prn
