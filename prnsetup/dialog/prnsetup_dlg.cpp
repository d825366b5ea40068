/*
 * Implements the main setup window. It builds its controls from the layout table, keeps them by id
 * in controls_, and is the SetupWindow through which the operation functions and worker threads
 * read and change those controls. Workers' calls go through calls_; the window waits for LinkLock,
 * the pause and the workers only by serving calls in ServeUntil loops or retrying from a timer.
 * The tree picks a category, the list shows its rows and lends them editors, and the buttons and
 * radios hand their work to operation functions or tracked workers, whose busy state the activity
 * label and the cursor show. ShutDown, run from done or from the destructor, ends the pipe and
 * every worker before the state goes.
 */
#include "prnsetup/dialog/prnsetup_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>

#include "operations/control_ids.h"
#include "operations/controls.h"
#include "operations/customer_chars.h"
#include "operations/lifecycle.h"
#include "operations/restore.h"
#include "operations/settings_files.h"
#include "operations/settings_workers.h"
#include "operations/spooler_checks.h"
#include "operations/status_monitor.h"
#include "params/text_ids.h"
#include "platform/queue_check.h"
#include "prnsetup/dialog/assets.h"
#include "prnsetup/dialog/edit_list_ctrl.h"
#include "prnsetup/dialog/message_box.h"
#include "prnsetup/dialog/password_dlgs.h"
#include "prnsetup/layout.h"
#include "prnsetup/status_pipe.h"
#include "prnsetup/texts.h"
#include "qtcommon/busy_wait.h"
#include "qtcommon/dialog_units.h"
#include "qtcommon/layout_fonts.h"
#include "qtcommon/text_fit.h"

namespace prn {
namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The category that sits under the one before it in the tree.
constexpr TextId kChildCategory = 246;
// FailedBlocks bit of the customer characters.
constexpr BlockMask kCharsFailedBit = 0x80000000u;

// An empty printer name gives the suffix alone. Any other name is joined to it with an underscore,
// e.g. "Q1" gives "Q1_" followed by the suffix.
std::string Caption(const std::string& printerName) {
    if (printerName.empty()) return wtext::kCaptionSuffix;
    return printerName + "_" + wtext::kCaptionSuffix;
}

}  // namespace

// The state is made first. CreateControls must run before Initialise, which uses controls_, tree_
// and list_.
CPrnSetupDlg::CPrnSetupDlg(const std::string& printerName, const LinkServices& services,
                           QWidget* parent, const OperationTiming& waits)
    : QDialog(parent), state_(std::make_unique<PrnSetupState>(printerName, services, waits)) {
    setObjectName(QStringLiteral("prnSetup"));
    CreateControls();
    Initialise();
}

// ShutDown is guarded by shutDown_, so after done() has run it does nothing here. The
// application-wide filter installed in CreateControls is removed, so events no longer reach this
// object.
CPrnSetupDlg::~CPrnSetupDlg() {
    ShutDown();
    qApp->removeEventFilter(this);
}

// --------------------------------------------------------------------------
// Building

void CPrnSetupDlg::CreateControls() {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont(layout::kFontFamily, layout::kMainFontPoints));
    const DialogUnits units(font());
    // The window's size is fixed in dialog units of its own font, so it follows the font's
    // metrics.
    setFixedSize(units.X(layout::kMainWidth), units.Y(layout::kMainHeight));

    // Each layout entry gives one widget. The widget is named by its control id, placed at its
    // template rectangle, enabled or hidden by its state bits, and stored in controls_ under that
    // id; a later entry with the same id replaces the earlier one.
    for (const layout::Control& c : layout::kMainControls) {
        QWidget* widget = nullptr;
        switch (c.kind) {
            case layout::Kind::Label:
            case layout::Kind::RightLabel: {
                auto* label = new QLabel(Q(c.text), this);
                label->setWordWrap(true);
                label->setAlignment(c.kind == layout::Kind::RightLabel
                                        ? Qt::AlignRight | Qt::AlignTop
                                        : Qt::AlignLeft | Qt::AlignTop);
                widget = label;
                break;
            }
            case layout::Kind::GroupBox:
                widget = new QGroupBox(Q(c.text), this);
                break;
            case layout::Kind::Tree: {
                // Single selection: one category at a time drives the list.
                tree_ = new QTreeWidget(this);
                tree_->setHeaderHidden(true);
                tree_->setRootIsDecorated(true);
                tree_->setColumnCount(1);
                tree_->setSelectionMode(QAbstractItemView::SingleSelection);
                tree_->setMouseTracking(true);
                widget = tree_;
                break;
            }
            case layout::Kind::List: {
                list_ = new CEditAbleListCtrl(this);
                widget = list_;
                break;
            }
            case layout::Kind::CenteredReadOnlyEdit: {
                auto* edit = new QLineEdit(this);
                edit->setReadOnly(true);
                edit->setAlignment(Qt::AlignCenter);
                widget = edit;
                break;
            }
            case layout::Kind::ReadOnlyMultiEdit: {
                auto* edit = new QPlainTextEdit(this);
                edit->setReadOnly(true);
                // Tab moves on to the next control, also while it is editable.
                edit->setTabChangesFocus(true);
                widget = edit;
                break;
            }
            case layout::Kind::DropDown:
                widget = new QComboBox(this);
                break;
            case layout::Kind::PushButton:
            case layout::Kind::IconButton: {
                auto* button = new QPushButton(Q(c.text), this);
                // Neither default nor auto-default, so no button of this window is pressed by
                // Enter. The event filter swallows Enter as well.
                button->setAutoDefault(false);
                button->setDefault(false);
                widget = button;
                break;
            }
            case layout::Kind::Radio: {
                auto* radio = new QRadioButton(Q(c.text), this);
                // The radios' start states come from the layout's kChecked bit. Initialise then
                // checks the pairs' start radios again.
                radio->setChecked((c.state & layout::kChecked) != 0);
                widget = radio;
                break;
            }
        }
        widget->setObjectName(QString::number(c.id));
        widget->setGeometry(units.ToPixels(c.rect));
        // A drop-down list's template height includes its open list; the
        // closed control is one line high.
        if (c.kind == layout::Kind::DropDown)
            widget->resize(widget->width(),
                           std::min(widget->height(), widget->sizeHint().height()));
        // A kDisabled control starts off and a kHidden one starts hidden; the operation code
        // switches them later through EnableControl and ShowControl.
        widget->setEnabled((c.state & layout::kDisabled) == 0);
        if (c.state & layout::kHidden) widget->hide();
        controls_[c.id] = widget;
    }
    // The activity label is not a layout control, so it is not in controls_ and cannot be reached
    // through Control or SetControlText.
    activity_ = new QLabel(this);
    activity_->setObjectName(QStringLiteral("activity"));
    activity_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    activity_->setGeometry(units.ToPixels(layout::kActivityRect));

    // Group boxes stay behind the controls drawn over them.
    for (const layout::Control& c : layout::kMainControls)
        if (c.kind == layout::Kind::GroupBox) controls_[c.id]->lower();

    // The radios work in pairs.
    auto pair = [this](int a, int b) {
        // A QButtonGroup is exclusive by default, so checking one radio of a pair unchecks the
        // other. The groups are children of the window.
        auto* group = new QButtonGroup(this);
        group->addButton(static_cast<QRadioButton*>(controls_[a]));
        group->addButton(static_cast<QRadioButton*>(controls_[b]));
        return group;
    };
    modeGroup_ = pair(ctl::ClientMode, ctl::ServerMode);
    edsGroup_ = pair(ctl::UserEds, ctl::FactoryEds);
    writeGroup_ = pair(ctl::WritePresentConfig, ctl::WriteAllConfig);

    auto button = [this](int id) { return static_cast<QPushButton*>(controls_[id]); };
    auto radio = [this](int id) { return static_cast<QRadioButton*>(controls_[id]); };
    connect(button(ctl::Read), &QPushButton::clicked, this, &CPrnSetupDlg::OnRead);
    connect(button(ctl::Write), &QPushButton::clicked, this, &CPrnSetupDlg::OnWrite);
    connect(button(ctl::RestoreAll), &QPushButton::clicked, this, &CPrnSetupDlg::OnRestoreAll);
    connect(button(ctl::Refresh), &QPushButton::clicked, this, &CPrnSetupDlg::OnRefresh);
    connect(button(ctl::Exit), &QPushButton::clicked, this, &CPrnSetupDlg::OnExit);
    connect(button(ctl::Modify), &QPushButton::clicked, this, &CPrnSetupDlg::OnModify);
    connect(button(ctl::CharsAbandon), &QPushButton::clicked, this, &CPrnSetupDlg::OnCharsAbandon);
    connect(button(ctl::CharsConfirm), &QPushButton::clicked, this, &CPrnSetupDlg::OnCharsConfirm);
    connect(button(ctl::ImportConfig), &QPushButton::clicked, this, &CPrnSetupDlg::OnImport);
    connect(button(ctl::ExportConfig), &QPushButton::clicked, this, &CPrnSetupDlg::OnExport);
    connect(button(ctl::ClearCleanInfo), &QPushButton::clicked, this,
            &CPrnSetupDlg::OnClearCleanInfo);
    connect(radio(ctl::ServerMode), &QRadioButton::clicked, this, &CPrnSetupDlg::OnServerMode);
    connect(radio(ctl::ClientMode), &QRadioButton::clicked, this, &CPrnSetupDlg::OnClientMode);
    connect(radio(ctl::UserEds), &QRadioButton::clicked, this, &CPrnSetupDlg::OnUserEds);
    connect(radio(ctl::FactoryEds), &QRadioButton::clicked, this, &CPrnSetupDlg::OnFactoryEds);
    // The write-scope radios only store WritePresentOnly; that member is atomic, so no settings
    // lock is taken for it.
    connect(radio(ctl::WritePresentConfig), &QRadioButton::clicked, this,
            [this] { state_->WritePresentOnly.store(true); });
    connect(radio(ctl::WriteAllConfig), &QRadioButton::clicked, this,
            [this] { state_->WritePresentOnly.store(false); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, &CPrnSetupDlg::OnTreeSelection);
    connect(list_, &QTableWidget::itemSelectionChanged, this, &CPrnSetupDlg::OnListSelection);

    // The display, pause and done-note timers are single-shot: each start gives one timeout, and a
    // restart replaces the one pending.
    displayTimer_.setSingleShot(true);
    connect(&displayTimer_, &QTimer::timeout, this, &CPrnSetupDlg::OnDisplayTimer);
    pauseTimer_.setSingleShot(true);
    connect(&pauseTimer_, &QTimer::timeout, this, &CPrnSetupDlg::ServePauses);
    doneNoteTimer_.setSingleShot(true);
    // When the done note expires it is cleared and the label shows whatever activity is current.
    connect(&doneNoteTimer_, &QTimer::timeout, this, [this] {
        doneNote_.clear();
        UpdateActivity();
    });
    connect(&activityTimer_, &QTimer::timeout, this, &CPrnSetupDlg::UpdateActivity);
    // The activity label is polled every 50 ms, so changes of the read state show without a signal
    // from the workers.
    activityTimer_.start(50);
    // Ended one-shot workers are joined as they finish.
    connect(&joinTimer_, &QTimer::timeout, this, [this] { state_->Workers.JoinFinished(); });
    // Every 500 ms the workers that have finished are joined.
    joinTimer_.start(500);

    // Keys are swallowed and the tree's focus bounced before any widget of
    // this window sees them.
    qApp->installEventFilter(this);
}

void CPrnSetupDlg::InsertColumns() {
    list_->setColumnCount(static_cast<int>(layout::kColumns.size()));
    QStringList headers;
    for (const layout::Column& column : layout::kColumns) headers << Q(column.header);
    list_->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < list_->columnCount(); ++i) {
        // These widths are the template's starting widths; FitColumns resizes the columns each
        // time the list is filled.
        list_->setColumnWidth(i, layout::kColumns[static_cast<size_t>(i)].width);
        list_->horizontalHeaderItem(i)->setTextAlignment(Qt::AlignCenter);
    }
}

void CPrnSetupDlg::Initialise() {
    // Events, LinkLock and the catalogue come with the state.
    const QIcon icon = PrnSetupIcon();
    setWindowIcon(icon);
    static_cast<QPushButton*>(controls_[ctl::Refresh])->setIcon(RefreshIcon());
    static_cast<QPushButton*>(controls_[ctl::CharsAbandon])->setIcon(CharsAbandonIcon());
    static_cast<QPushButton*>(controls_[ctl::CharsConfirm])->setIcon(CharsConfirmIcon());
    setWindowTitle(Q(Caption(state_->PrinterName)));

    // The item tables come before the tree, which reads the category ids from them.
    BuildItemTables();

    // With no spooler the check is skipped. When the queue is printing, the monitor starts paused,
    // and below the controls are then disabled instead of a refresh being requested.
    if (state_->Services.spooler != nullptr &&
        IsQueuePrinting(*state_->Services.spooler, state_->PrinterName))
        state_->MonitorPaused.store(true);

    // The pipe gets the state and this window and starts before the status and customer-characters
    // threads.
    pipe_ = std::make_unique<StatusPipe>(*state_, *this);
    pipe_->Start();

    // Control texts come with the layout; the radios' start states too.
    EnableControl(ctl::WritePresentConfig, false);
    EnableControl(ctl::WriteAllConfig, false);
    Check(ctl::ClientMode, true);
    Check(ctl::UserEds, true);
    EnableControl(ctl::FactoryEds, false);
    Check(ctl::WriteAllConfig, true);

    // One list font serves the list, the description pane, the EDS group and the mode and write
    // radios; the tree and the buttons use bold faces of their own sizes.
    listFont_ = DefaultFaceFont(layout::kListFontPixels, false);
    list_->setFont(listFont_);
    controls_[layout::kIdDescription]->setFont(listFont_);
    InsertColumns();

    treeFont_ = DefaultFaceFont(layout::kTreeFontPixels, true);
    tree_->setFont(treeFont_);
    RebuildTree();

    buttonFont_ = DefaultFaceFont(layout::kButtonFontPixels, true);
    for (int id :
         {ctl::Exit, ctl::Read, ctl::Write, ctl::RestoreAll, ctl::ImportConfig, ctl::ExportConfig})
        controls_[id]->setFont(buttonFont_);
    for (int id : {layout::kIdEdsGroup, ctl::ClientMode, ctl::ServerMode, ctl::UserEds,
                   ctl::FactoryEds, ctl::WriteAllConfig, ctl::WritePresentConfig})
        controls_[id]->setFont(listFont_);

    {
        std::lock_guard lock(state_->settingsMutex);
        // The blocks are cleared under settingsMutex, like every other access to Settings in this
        // file.
        ClearBlocks(state_->Settings);
    }

    // The placement list starts at its first entry and the visibility list at its second.
    auto* placement = static_cast<QComboBox*>(controls_[ctl::CharsPlacement]);
    for (const char* name : kPlacementNames) placement->addItem(Q(name));
    placement->setCurrentIndex(0);
    auto* visibility = static_cast<QComboBox*>(controls_[ctl::CharsVisibility]);
    for (const char* name : kVisibilityNames) visibility->addItem(Q(name));
    visibility->setCurrentIndex(1);

    StartStatusThread(*state_, *this);
    StartCharsReadThread(*state_, *this);

    // UiReady goes up only after the tree, the list and the drop-downs are filled; RebuildTree
    // lowers and raises it too.
    state_->UiReady.store(true);
    if (state_->MonitorPaused.load())
        DisableControls(*this);
    else
        state_->RefreshEvent.Set();

    // Clear Clean Info starts both disabled and hidden; only EnableControl and ShowControl calls
    // bring it back.
    EnableControl(ctl::ClearCleanInfo, false);
    ShowControl(ctl::ClearCleanInfo, false);
    // Texts still too wide for their place take a smaller size.
    ShrinkTextsToFit(this);

    // The tree takes the focus first and selects its first category, which
    // starts the first read.
    tree_->setFocus();
    // The zero-delay call runs once the event loop is running. If something has already made a
    // tree item current by then, it does nothing; otherwise it selects the first category.
    QTimer::singleShot(0, this, [this] {
        if (tree_->currentItem() == nullptr) SelectFirstCategory();
    });
}

// --------------------------------------------------------------------------
// Thread hand-over

bool CPrnSetupDlg::OnWindowThread() const {
    // Tells whether the caller is on the window thread; the answer comes from calls_.
    return calls_.OnWindowThread();
}

void CPrnSetupDlg::RunOnWindow(const std::function<void()>& fn) {
    calls_.Run(fn);
}

// An unknown id gives null; EnableControl and ShowControl check for it, and the qobject_cast
// chains of the other setters turn it into no action.
QWidget* CPrnSetupDlg::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

MessageAnswer CPrnSetupDlg::MessageBox(const std::string& caption, const std::string& text,
                                       MessageIcon icon, MessageButtons buttons) {
    // Cancel is what comes back if the lambda never runs.
    MessageAnswer answer = MessageAnswer::Cancel;
    // A queue the spooler does not know cannot be connected to: name it
    // instead of blaming the cable.
    std::string shown = text;
    // Only the exact connection-interrupted text is replaced, and only when the spooler reports
    // the queue as unknown.
    if (text == msg::ConnectionInterrupted() &&
        QueueUnknown(state_->Services.spooler, state_->PrinterName))
        shown = UnknownQueueMessage(state_->PrinterName);
    RunOnWindow([&] {
        // messagesShown_ counts every box shown; StartTracked compares it before and after a run
        // to decide whether the done note appears.
        ++messagesShown_;
        answer = ShowMessageBox(this, caption, shown, icon, buttons);
    });
    return answer;
}

// Each of these setters runs its body through RunOnWindow, so workers may call them; the lambdas
// capture their arguments by reference.
void CPrnSetupDlg::EnableControl(int id, bool enable) {
    RunOnWindow([&] {
        if (QWidget* w = Control(id)) w->setEnabled(enable);
    });
}

void CPrnSetupDlg::ShowControl(int id, bool show) {
    RunOnWindow([&] {
        if (QWidget* w = Control(id)) w->setVisible(show);
    });
}

// The first matching widget type wins. A drop-down matches none of them, so its text is not set
// here; SelectListEntry chooses its entry instead.
void CPrnSetupDlg::SetControlText(int id, const std::string& text) {
    RunOnWindow([&] {
        QWidget* w = Control(id);
        const QString t = Q(text);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(t);
        else if (auto* multi = qobject_cast<QPlainTextEdit*>(w))
            multi->setPlainText(t);
        else if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(t);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(t);
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            group->setTitle(t);
    });
}

// The text stays empty for an unknown id or a group box, since neither matches a cast below. A
// drop-down gives the text of its current entry.
std::string CPrnSetupDlg::ControlText(int id) {
    std::string text;
    RunOnWindow([&] {
        QWidget* w = Control(id);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text().toStdString();
        else if (auto* multi = qobject_cast<QPlainTextEdit*>(w))
            text = multi->toPlainText().toStdString();
        else if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text().toStdString();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text().toStdString();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            text = combo->currentText().toStdString();
    });
    return text;
}

// Only single- and multi-line edits have a read-only state; any other control ignores the call.
void CPrnSetupDlg::SetReadOnly(int id, bool readOnly) {
    RunOnWindow([&] {
        QWidget* w = Control(id);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setReadOnly(readOnly);
        if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) multi->setReadOnly(readOnly);
    });
}

void CPrnSetupDlg::SelectListEntry(int id, int index) {
    RunOnWindow([&] {
        if (auto* combo = qobject_cast<QComboBox*>(Control(id))) combo->setCurrentIndex(index);
    });
}

// -1 when the id is not a drop-down, or when the drop-down has no current entry.
int CPrnSetupDlg::SelectedListEntry(int id) {
    int index = -1;
    RunOnWindow([&] {
        if (auto* combo = qobject_cast<QComboBox*>(Control(id))) index = combo->currentIndex();
    });
    return index;
}

// The rows are copied into shownRows_ and their category recorded, so OnListSelection and
// ListValueCells can look back at what the list shows.
void CPrnSetupDlg::FillList(size_t category, const std::vector<ListRow>& rows) {
    RunOnWindow([&] {
        list_->DeleteAllItems();
        shownRows_ = rows;
        shownCategory_ = category;
        list_->setRowCount(static_cast<int>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r) {
            const ListRow& row = rows[r];
            // Column 0 is the label, 1 the value, 2 the unit and 3 the attribute; only column 1,
            // the value, is made editable by SetRowEditable.
            const std::string* texts[] = {&row.label, &row.value, &row.unit, &row.attribute};
            for (int c = 0; c < 4; ++c) {
                auto* cell = new QTableWidgetItem(Q(*texts[c]));
                cell->setTextAlignment(Qt::AlignCenter);
                list_->setItem(static_cast<int>(r), c, cell);
            }
        }
        // Each column takes its content, at least its fill width, and all of
        // them the list's width: no horizontal scroll bar, back at the left.
        list_->FitColumns({layout::kFillWideColumn, layout::kFillWideColumn,
                           layout::kFillNarrowColumn, layout::kFillNarrowColumn});
        // Editability comes last: SetRowEditable sizes its flag arrays by the rows and columns the
        // list has at that moment, so the rows must already exist.
        for (size_t r = 0; r < rows.size(); ++r)
            list_->SetRowEditable(static_cast<int>(r), rows[r].editable);
    });
}

// The value column's texts come back only while the list still shows this category and has rows.
// Otherwise the result is nullopt, so a caller can tell a stale or empty list from one that holds
// values.
std::optional<std::vector<std::string>> CPrnSetupDlg::ListValueCells(size_t category) {
    std::optional<std::vector<std::string>> cells;
    RunOnWindow([&] {
        if (category != shownCategory_ || list_->rowCount() == 0) return;
        std::vector<std::string> values;
        for (const QString& text : list_->ColumnTexts(1)) values.push_back(text.toStdString());
        cells = std::move(values);
    });
    return cells;
}

void CPrnSetupDlg::SendPauseMonitor() {
    // On the window thread it serves calls until the monitor pauses or the window closes, then
    // refreshes the display if the pause took hold.
    if (OnWindowThread()) {
        ServeUntil([this] { return state_->Closing.load() || TryPauseMonitor(*state_, *this); });
        if (state_->MonitorPaused.load()) RefreshDisplay();
        return;
    }
    // The handler may have to wait for LinkLock; the window thread never
    // blocks on it, it retries from a timer while this worker waits.
    auto done = std::make_shared<Event>();
    calls_.Post([this, done] {
        pauseWaiters_.push_back(done);
        ServePauses();
    });
    done->Wait(-1);
}

// Each try either releases every waiter because the window is closing, or pauses the monitor and
// releases every waiter, or arms the single-shot timer to try again after kServeSliceMs. All
// waiters queued so far are released together.
void CPrnSetupDlg::ServePauses() {
    if (pauseWaiters_.empty()) return;
    if (state_->Closing.load()) {
        ReleasePauseWaiters();
        return;
    }
    if (TryPauseMonitor(*state_, *this)) {
        RefreshDisplay();
        ReleasePauseWaiters();
        return;
    }
    pauseTimer_.start(kServeSliceMs);
}

void CPrnSetupDlg::ReleasePauseWaiters() {
    for (auto& waiter : pauseWaiters_) waiter->Set();
    pauseWaiters_.clear();
}

// The resume always runs through RunOnWindow, followed by a display refresh.
void CPrnSetupDlg::SendResumeMonitor() {
    RunOnWindow([this] {
        ResumeMonitor(*state_, *this);
        RefreshDisplay();
    });
}

// The delay depends on why the timer is armed. Restarting the running single-shot timer replaces
// its pending timeout, so several calls in a row give one refresh.
void CPrnSetupDlg::ArmDisplayTimer(DisplayTimer why) {
    RunOnWindow([&] { displayTimer_.start(displayDelays_.For(why)); });
}

void CPrnSetupDlg::OnDisplayTimer() {
    displayTimer_.stop();
    RefreshDisplay();
}

// The four status edits are set from one snapshot taken by state_->Texts().
void CPrnSetupDlg::RefreshDisplay() {
    const StatusTexts texts = state_->Texts();
    static_cast<QLineEdit*>(controls_[ctl::HeadTemp])->setText(Q(texts.headTemp));
    static_cast<QLineEdit*>(controls_[ctl::HeaterTemp])->setText(Q(texts.heaterTemp));
    static_cast<QLineEdit*>(controls_[ctl::MainStatus])->setText(Q(texts.mainStatus));
    static_cast<QLineEdit*>(controls_[ctl::SubStatus])->setText(Q(texts.subStatus));
    std::string imported;
    {
        std::lock_guard lock(state_->settingsMutex);
        // The imported-file text is copied under settingsMutex, then set only when it differs, so
        // an unchanged text is not set again.
        imported = state_->ImportedFileText;
    }
    auto* file = static_cast<QPlainTextEdit*>(controls_[ctl::ImportedFile]);
    if (file->toPlainText() != Q(imported)) file->setPlainText(Q(imported));
}

// --------------------------------------------------------------------------
// Keys, focus and closing

bool CPrnSetupDlg::eventFilter(QObject* watched, QEvent* event) {
    // Key presses to any widget reach this filter, because it is installed on the application.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Only this window's widgets (and the popups they own); the password
        // dialogs and message boxes have their own windows and keys.
        bool mine = false;
        // Walks up the parents. A popup lets the walk go on to its owner; any other window
        // boundary stops it. E.g. a key in the choice editor's open list climbs from the popup
        // through the editor and the list to this window.
        for (auto* w = static_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget()) {
            if (w == this) {
                mine = true;
                break;
            }
            if (w->isWindow() && !(w->windowType() == Qt::Popup)) break;
        }
        if (mine) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool inEditor = InListEditor(static_cast<QWidget*>(watched));
            // Enter stores an open list editor; otherwise it and Escape do nothing.
            if (inEditor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                FocusList();
                return true;
            }
            // Escape would reject the dialog and Enter would press a default button, so both are
            // swallowed for every widget of this window.
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
            // Up and Down are swallowed on the tree, so the arrow keys do not change the category.
            if (watched == tree_ && (key == Qt::Key_Up || key == Qt::Key_Down)) return true;
            // Tab out of an editor stores it and goes on from the list.
            if (inEditor && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
                FocusList();
                // After storing, the focus moves on from the list to the next or previous control,
                // as if Tab had been pressed on the list itself.
                focusNextPrevChild(key == Qt::Key_Tab);
                return true;
            }
        }
    }
    // Every focus-in on the tree passes the focus through the list first, which stores an open
    // editor before the tree keeps the focus.
    if (watched == tree_ && event->type() == QEvent::FocusIn) FocusBounce();
    return QDialog::eventFilter(watched, event);
}

bool CPrnSetupDlg::InListEditor(const QWidget* widget) const {
    // Up the parents across window borders: the choice editor's open list is
    // a popup window whose parent is the editor.
    const QWidget* editors[] = {list_->OpenTextEditor(), list_->OpenChoiceEditor()};
    // The list's two editor pointers are null when no editor is open, and the null check skips
    // them.
    for (auto* w = widget; w != nullptr; w = w->parentWidget())
        for (const QWidget* editor : editors)
            if (editor != nullptr && w == editor) return true;
    return false;
}

void CPrnSetupDlg::FocusList() {
    // The focus change stores an open editor.
    list_->setFocus(Qt::OtherFocusReason);
    // The focus change stores an open editor; a window that is not active
    // gets no focus events, so store it here as well.
    list_->CommitEditor();
}

void CPrnSetupDlg::FocusBounce() {
    // bouncing_ stops re-entry: giving the tree the focus here raises another FocusIn, which would
    // call this method again.
    if (bouncing_) return;
    bouncing_ = true;
    FocusList();
    tree_->setFocus(Qt::OtherFocusReason);
    bouncing_ = false;
}

void CPrnSetupDlg::done(int result) {
    // ShutDown runs before QDialog::done, so every worker has ended when exec returns.
    ShutDown();
    QDialog::done(result);
}

void CPrnSetupDlg::ShutDown() {
    // shutDown_ makes the method run once, whether reached from done or from the destructor.
    if (shutDown_) return;
    shutDown_ = true;
    // UiReady and Closing go first; a print-job pause ends, the status
    // monitor wakes and no new worker starts.
    BeginShutdown(*state_);
    joinTimer_.stop();
    activityTimer_.stop();
    doneNoteTimer_.stop();
    if (pipe_) {
        // The exit request runs beside this thread, which serves the pipe
        // thread's calls until it has ended.
        pipe_->RequestExit();
        ServeUntil([this] { return pipe_->Ended(); });
        // The pipe is joined only after Ended() is true, and its exit event is then reset.
        pipe_->Join();
        pipe_->PipeExitEvent.Reset();
    }
    // Every worker, waited for or not, ends before the state goes: they see
    // Closing, and their calls into the window are served meanwhile.
    ServeUntil([this] {
        // ServePauses runs on each pass, so a worker waiting for a pause is released once Closing
        // is seen rather than blocking the shutdown.
        ServePauses();
        return ShutdownFinished(*state_);
    });
    // Any waiter still queued after the loop is released as well.
    ReleasePauseWaiters();
    FinishShutdown(*state_);
    displayTimer_.stop();
    pauseTimer_.stop();
    // ReadDoneEvent is set last, after every worker has ended.
    state_->ReadDoneEvent.Set();
}

// --------------------------------------------------------------------------
// Commands

void CPrnSetupDlg::Check(int id, bool checked) {
    // Works for radios and other checkable buttons; any other control ignores it.
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) button->setChecked(checked);
}

void CPrnSetupDlg::OnRead() {
    // FocusList first stores an open editor into its cell before the command runs.
    FocusList();
    prn::OnRead(*state_, *this);
}

void CPrnSetupDlg::OnWrite() {
    FocusList();
    // A write shows the done note when it ends quietly; a restore shows none.
    StartTracked(WriteThread, writeRuns_, true);
}

void CPrnSetupDlg::OnRestoreAll() {
    FocusList();
    // Restore forgets an import before its worker starts.
    ForgetImport(*state_, *this);
    StartTracked(RestoreThread, restoreRuns_, false);
}

void CPrnSetupDlg::StartTracked(void (*body)(PrnSetupState&, SetupWindow&), std::atomic<int>& runs,
                                bool noteWhenDone) {
    // A closing window starts nothing. The old done note is cleared so it does not stay beside new
    // work.
    if (state_->Closing.load()) return;
    doneNote_.clear();
    // If a message box appears during the run, e.g. an error, messagesShown_ moves past this count
    // and the done note is skipped.
    const int messagesBefore = messagesShown_;
    // runs is raised before the worker starts so UpdateActivity already shows the work, and is
    // lowered again if Workers.Start refuses it.
    runs.fetch_add(1);
    const bool started = state_->Workers.Start([this, body, &runs, noteWhenDone, messagesBefore] {
        body(*state_, *this);
        runs.fetch_sub(1);
        // The window's calls outlive every worker; a closing window drops it.
        calls_.Post([this, noteWhenDone, messagesBefore] {
            // The note appears only when noteWhenDone is set, no box was shown meanwhile and the
            // window is not closing.
            if (noteWhenDone && messagesShown_ == messagesBefore && !state_->Closing.load())
                ShowDoneNote(wtext::kWritten);
            UpdateActivity();
        });
    });
    if (!started) runs.fetch_sub(1);
    UpdateActivity();
}

// The note shows for kDoneNoteMs and is cleared by doneNoteTimer_, unless busy work takes the
// label first.
void CPrnSetupDlg::ShowDoneNote(const char* text) {
    doneNote_ = Q(text);
    doneNoteTimer_.start(layout::kDoneNoteMs);
    UpdateActivity();
}

void CPrnSetupDlg::UpdateActivity() {
    // Precedence: writing, then restoring, then reading. With none of them busy the done note
    // shows, which may be empty.
    const char* busy = nullptr;
    if (writeRuns_.load() > 0)
        busy = wtext::kWriting;
    else if (restoreRuns_.load() > 0)
        busy = wtext::kRestoring;
    else if (state_->ReadBusy.load())
        busy = wtext::kReading;
    const QString text = busy != nullptr ? Q(busy) : doneNote_;
    // The label is set only when its text changes.
    if (activity_->text() != text) activity_->setText(text);
    // The busy cursor over the window only: Exit and the other windows
    // keep the ordinary one.
    if (busy != nullptr && cursor().shape() != Qt::BusyCursor)
        setCursor(Qt::BusyCursor);
    else if (busy == nullptr && testAttribute(Qt::WA_SetCursor))
        unsetCursor();
}

void CPrnSetupDlg::OnClearCleanInfo() {
    StartClearCleanInfoThread(*state_, *this);
}

void CPrnSetupDlg::OnRefresh() {
    prn::OnRefresh(*state_, *this);
}

void CPrnSetupDlg::OnExit() {
    // UiReady goes down before reject, which ends in done and so in ShutDown.
    state_->UiReady.store(false);
    reject();
}

void CPrnSetupDlg::OnModify() {
    EnterCharsEditing(*this);
}

void CPrnSetupDlg::OnCharsAbandon() {
    LeaveCharsEditing(*this);
}

void CPrnSetupDlg::OnCharsConfirm() {
    prn::OnCharsConfirm(*state_, *this);
}

QString CPrnSetupDlg::ChooseConfigFile(bool save) {
    // A set chooseConfigFile replaces the file dialog. An empty result means that no file was
    // chosen.
    if (chooseConfigFile) return chooseConfigFile(save);
    // The extension follows the current configuration kind and serves both as the filter and as
    // the suffix added to a name without one.
    const QString ext = QString::fromLatin1(ConfigExtension(CurrentConfigKind(*state_)));
    QFileDialog dialog(this);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt's form of the filter "Config File (*.ccfg)|*.ccfg||".
    dialog.setNameFilter(QStringLiteral("Config File (*.%1)").arg(ext));
    dialog.setDefaultSuffix(ext);
    dialog.selectFile(Q(SuggestedConfigName(*state_)));
    // A cancelled dialog, or one without a selected file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void CPrnSetupDlg::OnImport() {
    // The open editor is stored first, so edited values are part of the current settings.
    list_->CommitEditor();
    const std::string path = ChooseConfigFile(false).toStdString();
    // ImportConfig gets a callback that resets the list's editing state; the note shows only when
    // it returns true. A cancelled choice passes an empty path.
    if (ImportConfig(*state_, *this, path, [this] { list_->ResetEditing(); }))
        ShowDoneNote(wtext::kImported);
}

void CPrnSetupDlg::OnExport() {
    list_->CommitEditor();
    ForgetImport(*state_, *this);
    const QString path = ChooseConfigFile(true);
    // Nothing happens for a cancelled save.
    if (path.isEmpty()) return;
    // It may have to read blocks first, which is a worker's job; the note
    // says so once the file is written.
    if (state_->Closing.load()) return;
    doneNote_.clear();
    // Unlike write and restore, export keeps no run count here; its note appears only when the
    // file was written and the window is not closing.
    state_->Workers.Start([this, file = path.toStdString()] {
        const bool written = ExportThread(*state_, *this, file);
        calls_.Post([this, written] {
            if (written && !state_->Closing.load()) ShowDoneNote(wtext::kExported);
            UpdateActivity();
        });
    });
}

// --------------------------------------------------------------------------
// Tree and modes

void CPrnSetupDlg::BuildItemTables() {
    // Without a spooler the port kind stays empty and None is used.
    std::optional<PortKind> kind;
    if (state_->Services.spooler != nullptr)
        kind = QueryPortKind(*state_->Services.spooler, state_->PrinterName);
    state_->BuildItemTables(state_->ServerMode(), kind.value_or(PortKind::None));
}

void CPrnSetupDlg::RebuildTree() {
    // UiReady goes down so OnTreeSelection ignores the currentItemChanged signals that clearing
    // the tree raises.
    state_->UiReady.store(false);
    tree_->clear();
    treeItems_.clear();
    list_->DeleteAllItems();
    shownRows_.clear();
    // No category is shown until the list is filled again, so ListValueCells returns nothing
    // meanwhile.
    shownCategory_ = static_cast<size_t>(-1);
    std::vector<TextId> categories;
    {
        // The category ids are copied under settingsMutex, and the tree is built from the copy
        // without the lock.
        std::lock_guard lock(state_->settingsMutex);
        for (size_t i = 0; i < state_->Items.categoryCount; ++i)
            categories.push_back(state_->Items.categoryIds[i]);
    }
    QTreeWidgetItem* previous = nullptr;
    for (TextId id : categories) {
        const std::string* text = state_->Catalogue.Find(id);
        // A category without catalogue text gets a null entry, so treeItems_ keeps one entry per
        // category and positions stay equal to category indexes.
        if (text == nullptr) {
            treeItems_.push_back(nullptr);
            continue;
        }
        QTreeWidgetItem* item = nullptr;
        // Category 246 nests under the item made just before it, which is then expanded; as the
        // first category it stays at the top level.
        if (id == kChildCategory && previous != nullptr) {
            item = new QTreeWidgetItem(previous, QStringList(Q(*text)));
            previous->setExpanded(true);
        } else {
            item = new QTreeWidgetItem(tree_, QStringList(Q(*text)));
        }
        // The tree is narrower than its longest names: each shows whole as a tip.
        item->setToolTip(0, item->text(0));
        treeItems_.push_back(item);
        previous = item;
    }
    state_->UiReady.store(true);
}

int CPrnSetupDlg::CategoryOf(const QTreeWidgetItem* item) const {
    if (item == nullptr) return -1;
    // A linear search; an item's position in treeItems_ is its category index, and -1 means not
    // found.
    for (size_t i = 0; i < treeItems_.size(); ++i)
        if (treeItems_[i] == item) return static_cast<int>(i);
    return -1;
}

void CPrnSetupDlg::SelectFirstCategory() {
    QTreeWidgetItem* first = nullptr;
    for (QTreeWidgetItem* item : treeItems_) {
        if (item != nullptr) {
            first = item;
            break;
        }
    }
    if (first == nullptr) return;
    // If the first item is already current, setCurrentItem would not report a change, so the
    // selection handler is called directly.
    if (tree_->currentItem() == first) {
        // Already current (as after a rebuild that kept it): select anew.
        OnTreeSelection(first, nullptr);
        return;
    }
    tree_->setCurrentItem(first);
}

void CPrnSetupDlg::OnTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // FocusBounce runs on every change, before the early returns.
    FocusBounce();
    // A repeated item, a cleared tree or a window that is not ready starts no read.
    if (current == nullptr || current == previous || !state_->UiReady.load()) return;
    const int index = CategoryOf(current);
    if (index < 0) return;
    // The editing state goes before the list is filled for the new category.
    list_->ResetEditing();
    OnCategorySelected(*state_, *this, static_cast<size_t>(index));
    // The description pane is cleared for the new category.
    SetControlText(layout::kIdDescription, "");
}

void CPrnSetupDlg::OnListSelection() {
    auto* pane = static_cast<QPlainTextEdit*>(controls_[layout::kIdDescription]);
    const QList<QTableWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        pane->clear();
        return;
    }
    const int row = selected.front()->row();
    // A selected row outside shownRows_ clears the pane, like an empty selection.
    if (row < 0 || static_cast<size_t>(row) >= shownRows_.size()) {
        pane->clear();
        return;
    }
    std::string description;
    {
        std::lock_guard lock(state_->settingsMutex);
        // The description is built under settingsMutex; a category without a table leaves it
        // empty.
        if (const ItemTable* table = state_->Items.TableFor(shownCategory_))
            description =
                RowDescription(state_->Settings, state_->Catalogue, *table,
                               state_->Items.CategoryId(shownCategory_), static_cast<size_t>(row));
    }
    // The description keeps its template's "\r\n" line ends; the edit
    // wants plain ones.
    pane->setPlainText(Q(description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const ListRow& shown = shownRows_[static_cast<size_t>(row)];
    // The row's editor kind is handed to the list on selection; any other kind leaves the list's
    // editor as it was.
    if (shown.editor == EditorKind::Choice) {
        QStringList options;
        for (const std::string& choice : shown.choices) options << Q(choice);
        list_->SetEditorKind(CEditAbleListCtrl::ChoiceEditor, options);
    } else if (shown.editor == EditorKind::Text) {
        list_->SetEditorKind(CEditAbleListCtrl::TextEditor);
    }
}

// These setters take settingsMutex for the one field they write.
void CPrnSetupDlg::SetServerMode(bool on) {
    std::lock_guard lock(state_->settingsMutex);
    state_->Settings.ServerMode = on;
}

void CPrnSetupDlg::SetFactoryEds(bool on) {
    std::lock_guard lock(state_->settingsMutex);
    state_->Settings.FactoryEds = on;
}

// The order matters: the mode is stored, the tables rebuilt for it, its blocks cleared, the tree
// rebuilt, and the first category selected, which starts a read for the new mode.
void CPrnSetupDlg::ApplyMode(bool serverMode) {
    SetServerMode(serverMode);
    BuildItemTables();
    state_->ClearBlocksForMode();
    state_->UiReady.store(false);
    RebuildTree();
    SelectFirstCategory();
}

void CPrnSetupDlg::OnServerMode() {
    // Nothing happens unless the radio is now checked and the state is still in client mode.
    if (!static_cast<QRadioButton*>(controls_[ctl::ServerMode])->isChecked() ||
        state_->ServerMode())
        return;
    ForgetImport(*state_, *this);
    // No worker talks to the printer while the password dialog is open. The
    // lock is only tried, so a worker that holds it and waits for this
    // thread can finish.
    ServeUntil([this] { return state_->LinkLock.try_lock(); });
    int result = QDialog::Rejected;
    {
        // The dialog is heap-allocated, parented to the window and deleted right after exec. Its
        // exchanges raise the state's PasswordExchange.
        auto* dialog = new CDlgPasswordVerify(state_->Services, state_->PrinterName, this);
        dialog->SetExchangeFlag(&state_->PasswordExchange);
        result = dialog->exec();
        delete dialog;
    }
    // When refused, the client radio is checked again, Factory EDS is disabled and, if it was
    // chosen, dropped back to User EDS, and the lock is released.
    if (result != QDialog::Accepted) {
        Check(ctl::ClientMode, true);
        EnableControl(ctl::FactoryEds, false);
        if (state_->FactoryEds()) {
            Check(ctl::UserEds, true);
            SetFactoryEds(false);
        }
        state_->LinkLock.unlock();
        SetServerMode(false);
        return;
    }
    // The lock is released before ApplyMode, whose read needs the printer.
    state_->LinkLock.unlock();
    SetServerMode(true);
    Check(ctl::ServerMode, true);
    // Modify is enabled only while the customer characters' failed bit is clear.
    EnableControl(ctl::Modify, (state_->FailedBlocks() & kCharsFailedBit) == 0);
    EnableControl(ctl::FactoryEds, true);
    ApplyMode(true);
    // Without a successful read the service values cannot be trusted: back
    // to Client Mode at once, without waiting for the read just started.
    if (!state_->ValuesValid()) {
        Check(ctl::ClientMode, true);
        EnableControl(ctl::Modify, false);
        ApplyMode(false);
    }
}

void CPrnSetupDlg::OnClientMode() {
    // The client radio stays checked whether or not anything changes; nothing more happens when
    // already in client mode.
    Check(ctl::ClientMode, true);
    if (!state_->ServerMode()) return;
    ForgetImport(*state_, *this);
    SetServerMode(false);
    // Characters editing is left before the mode's tree is rebuilt.
    LeaveCharsEditing(*this);
    EnableControl(ctl::Modify, false);
    EnableControl(ctl::FactoryEds, false);
    if (state_->FactoryEds()) {
        Check(ctl::UserEds, true);
        SetFactoryEds(false);
    }
    ApplyMode(false);
}

void CPrnSetupDlg::OnFactoryEds() {
    // A read starts only when the EDS choice actually changes, so clicking the checked radio again
    // reads nothing.
    Check(ctl::FactoryEds, true);
    if (!state_->FactoryEds()) {
        SetFactoryEds(true);
        StartReadThread(*state_, *this);
    }
}

void CPrnSetupDlg::OnUserEds() {
    Check(ctl::UserEds, true);
    if (state_->FactoryEds()) {
        SetFactoryEds(false);
        StartReadThread(*state_, *this);
    }
}

}  // namespace prn
