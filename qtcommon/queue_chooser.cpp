#include "qtcommon/queue_chooser.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace prn {

QueueChooserDlg::QueueChooserDlg(const QString& title,
                                 std::optional<std::vector<QueueChoice>> choices, QWidget* parent)
    : QDialog(parent), choices_(choices.value_or(std::vector<QueueChoice>{})) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8(choosertext::kPrompt), this));

    list_ = new QTreeWidget(this);
    list_->setObjectName("queueList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({QString::fromUtf8(choosertext::kQueue),
                            QString::fromUtf8(choosertext::kPort),
                            QString::fromUtf8(choosertext::kDescription)});
    for (const QueueChoice& c : choices_) {
        list_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromStdString(c.name), QString::fromStdString(c.portKind),
                        QString::fromStdString(c.description)}));
    }
    // A spooler without descriptions repeats the names: no need to show them twice.
    const bool described = std::any_of(choices_.begin(), choices_.end(), [](const QueueChoice& c) {
        return c.description != c.name;
    });
    list_->setColumnHidden(2, !described);
    for (int col = 0; col < list_->columnCount(); ++col) list_->resizeColumnToContents(col);
    layout->addWidget(list_);

    note_ = new QLabel(this);
    note_->setObjectName("note");
    note_->setWordWrap(true);
    if (!choices)
        note_->setText(QString::fromUtf8(choosertext::kUnavailable));
    else if (choices_.empty())
        note_->setText(QString::fromUtf8(choosertext::kNoQueues));
    note_->setVisible(!note_->text().isEmpty());
    layout->addWidget(note_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &QueueChooserDlg::UpdateOk);
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem*, int) { accept(); });

    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    UpdateOk();
    resize(std::max(sizeHint().width(), 420), sizeHint().height());
}

std::string QueueChooserDlg::Chosen() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return {};
    const int row = list_->indexOfTopLevelItem(selected.front());
    return row >= 0 && row < static_cast<int>(choices_.size()) ? choices_[row].name : std::string{};
}

void QueueChooserDlg::UpdateOk() {
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!list_->selectedItems().isEmpty());
}

std::optional<std::string> ChooseQueue(Spooler& spooler, const QString& title) {
    QueueChooserDlg dialog(title, ListQueueChoices(spooler));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::string chosen = dialog.Chosen();
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

}  // namespace prn
