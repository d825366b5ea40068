/*
 * Runs the firmware updater dialog: it builds its controls, places them in dialog units, paints
 * the tiled bitmap, and keeps Enter, Escape and closing from acting. Update checks the path, then
 * starts a worker thread that runs UpdateThread with the dialog itself as the target of its
 * progress, help, enable and message calls. Each of those calls goes through OnWindowThread, which
 * runs it at once on the window thread or hands it to calls_. updating_, workerDone_ and closing_
 * are shared between the two threads. OnUpdateEnded joins the worker and emits UpdateEnded with
 * the outcome.
 */
#include "fwloader/dialog/fwloader_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include "fwloader/dialog/assets.h"
#include "fwloader/dialog_layout.h"
#include "fwloader/queue_name.h"
#include "fwloader/texts.h"
#include "platform/queue_check.h"
#include "qtcommon/busy_wait.h"
#include "qtcommon/dialog_units.h"
#include "qtcommon/layout_fonts.h"
#include "qtcommon/text_fit.h"

namespace prn {
namespace {

// Turns the UTF-8 fwtext strings into QString.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// Other event types return false before the cast, since only these three are key events.
bool IsSwallowedKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease &&
        event->type() != QEvent::ShortcutOverride)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

}  // namespace

// The steps run in order: the font must be set before PlaceControls measures it, the texts shrink
// only once the controls have their sizes, and PlaceAtMouse needs the fixed size set by
// PlaceControls.
CFwLoaderDlg::CFwLoaderDlg(const std::string& queue, const LinkServices& services, QWidget* parent,
                           const ReadyCheckTiming& readyCheck)
    : QDialog(parent), queue_(queue), services_(services), readyCheck_(readyCheck) {
    // A title bar with system menu, minimize and close buttons; no maximize button is asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(DialogFont(fwlayout::kFontFamily, fwlayout::kFontPoints));
    setWindowIcon(FwLoaderIcon());
    background_ = FwLoaderBackground();

    CreateControls();
    PlaceControls();
    ShrinkTextsToFit(this);
    ApplyColours();
    setWindowTitle(QString::fromStdString(UpdaterTitle(queue_)));
    PlaceAtMouse();
}

CFwLoaderDlg::~CFwLoaderDlg() {
    // Normally the window cannot close during an update. If it is destroyed
    // anyway, keep serving the worker's calls (they skip the widgets now)
    // until it has ended, so it never waits on a window that is gone.
    closing_ = true;
    ServeUntil([this] { return workerDone_.load(); });
    // A worker already joined in OnUpdateEnded is no longer joinable, so this join only happens
    // when the worker has ended without being joined.
    if (worker_.joinable()) worker_.join();
}

void CFwLoaderDlg::CreateControls() {
    pathLabel_ = new QLabel(Q(fwtext::kPathLabel), this);
    pathLabel_->setObjectName("pathLabel");
    path_ = new QLineEdit(this);
    path_->setObjectName("path");
    browse_ = new QToolButton(this);
    browse_->setObjectName("browse");
    browse_->setText(QStringLiteral("..."));
    // The button takes focus by Tab only, not by a click.
    browse_->setFocusPolicy(Qt::TabFocus);
    connect(browse_, &QToolButton::clicked, this, &CFwLoaderDlg::OnBrowse);

    normalRadio_ = new QRadioButton(this);
    normalRadio_->setObjectName("normalMode");
    // The radios carry no text; their labels are separate QLabels. Both radios have the dialog as
    // parent, so Qt's auto-exclusive radios keep exactly one of them checked.
    normalRadio_->setChecked(true);
    normalLabel_ = new QLabel(Q(fwtext::kNormalMode), this);
    rootRadio_ = new QRadioButton(this);
    rootRadio_->setObjectName("rootMode");
    rootLabel_ = new QLabel(Q(fwtext::kRootMode), this);

    update_ = new QPushButton(Q(fwtext::kUpdateButton), this);
    update_->setObjectName("update");
    exit_ = new QPushButton(Q(fwtext::kExitButton), this);
    exit_->setObjectName("exit");
    // Enter never presses a button here (the key is swallowed); the Exit
    // button keeps the default look.
    update_->setAutoDefault(false);
    exit_->setAutoDefault(false);
    exit_->setDefault(true);
    connect(update_, &QPushButton::clicked, this, &CFwLoaderDlg::OnUpdate);
    connect(exit_, &QPushButton::clicked, this, &CFwLoaderDlg::reject);

    help_ = new QPlainTextEdit(this);
    help_->setObjectName("help");
    // Any \r\n line ends in the help text become \n before it is shown.
    help_->setPlainText(Q(fwtext::kHelp).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    help_->setReadOnly(true);
    // Disabled as well as read-only, so it takes no focus or selection; ApplyColours makes its
    // Base transparent in every palette group.
    help_->setEnabled(false);
    // A plain multi-line edit: wrapped text, no scroll bars.
    help_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    help_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    help_->document()->setDocumentMargin(2);

    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setTextVisible(false);
    // A 0 to 100 range until the worker sets its own through SetProgressRange.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    // The bar and the percent text stay hidden until ShowProgress(true).
    progress_->hide();

    percent_ = new QLabel(Q(fwtext::kPercentInitial), this);
    percent_->setObjectName("percent");
    percent_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    percent_->hide();

    // Only children that exist at this point get the filter, so this must stay the last step of
    // CreateControls.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void CFwLoaderDlg::PlaceControls() {
    const DialogUnits units(font());
    namespace L = fwlayout;
    setFixedSize(units.ToPixels(L::kDialogWidth, L::kDialogHeight));
    pathLabel_->setGeometry(units.ToPixels(L::kPathLabel));
    // The browse button sits at the right end of the path box.
    const QRect pathRect = units.ToPixels(L::kPath);
    // The button is square: its width is the box's height. Example: a box from x 10 to 209 and 20
    // high leaves the edit 10 to 189, and the button covers 190 to 209.
    const int buttonWidth = pathRect.height();
    path_->setGeometry(pathRect.adjusted(0, 0, -buttonWidth, 0));
    browse_->setGeometry(pathRect.right() - buttonWidth + 1, pathRect.top(), buttonWidth,
                         pathRect.height());
    normalRadio_->setGeometry(units.ToPixels(L::kNormalRadio));
    normalLabel_->setGeometry(units.ToPixels(L::kNormalLabel));
    rootRadio_->setGeometry(units.ToPixels(L::kRootRadio));
    rootLabel_->setGeometry(units.ToPixels(L::kRootLabel));
    update_->setGeometry(units.ToPixels(L::kUpdate));
    exit_->setGeometry(units.ToPixels(L::kExit));
    help_->setGeometry(units.ToPixels(L::kHelp));
    progress_->setGeometry(units.ToPixels(L::kProgress));
    percent_->setGeometry(units.ToPixels(L::kPercent));
}

void CFwLoaderDlg::ApplyColours() {
    // Static texts and read-only or disabled edits let the bitmap show
    // through; the percent text keeps the default colours.
    QPalette helpPalette = help_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        helpPalette.setColor(group, QPalette::Base, Qt::transparent);
    help_->setPalette(helpPalette);
    // With the viewport's own fill off, the tiled bitmap shows behind the help text.
    help_->viewport()->setAutoFillBackground(false);

    QPalette pathPalette = path_->palette();
    // The path edit is disabled during an update by EnableControls(false); only then does the
    // bitmap show through it.
    pathPalette.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
    path_->setPalette(pathPalette);

    // The percent label paints its own background over the bitmap.
    percent_->setAutoFillBackground(true);
}

void CFwLoaderDlg::PlaceAtMouse() {
    // Centred on the mouse, kept on the screen it is on.
    const QPoint mouse = QCursor::pos();
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(mouse);
    if (const QScreen* screen = QGuiApplication::screenAt(mouse)) {
        const QRect area = screen->availableGeometry();
        // Example: with a screen area from 0 to 1919, a width of 400 and the mouse at x 1900, the
        // left edge goes from 1700 to 1519. When no screen is under the mouse, the frame stays
        // centred and is not moved onto a screen.
        frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width())));
        frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height())));
    }
    move(frame.topLeft());
}

void CFwLoaderDlg::paintEvent(QPaintEvent* event) {
    // When the resource bitmap did not load, the default dialog painting is used.
    if (background_.isNull()) {
        QDialog::paintEvent(event);
        return;
    }
    // A pattern brush: the bitmap tiled from the top-left corner.
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), background_);
}

void CFwLoaderDlg::keyPressEvent(QKeyEvent* event) {
    if (IsSwallowedKey(event)) {
        // The key is accepted and not passed on, so QDialog neither presses the default button nor
        // rejects.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CFwLoaderDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Escape do nothing anywhere in the dialog: no button press,
    // no close.
    if (IsSwallowedKey(event)) {
        event->accept();
        // A ShortcutOverride is accepted and passed on, so no shortcut fires and the key comes
        // back as a key press, which is stopped here.
        return event->type() != QEvent::ShortcutOverride;
    }
    return QDialog::eventFilter(watched, event);
}

void CFwLoaderDlg::closeEvent(QCloseEvent* event) {
    // While an update runs, the window ignores every close request.
    if (updating_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CFwLoaderDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The check runs only on the first show, not when the window is shown again.
    if (queueChecked_) return;
    queueChecked_ = true;
    // A name the spooler does not know is said at once, not after Update
    // (once the window is up, so the box has its owner on the screen).
    QTimer::singleShot(0, this, [this] {
        if (QueueUnknown(services_.spooler, queue_))
            MessageBox(fwtext::kTitleError, UnknownQueueMessage(queue_), UpdateIcon::Error);
    });
}

void CFwLoaderDlg::reject() {
    if (updating_) return;
    QDialog::reject();
}

void CFwLoaderDlg::OnBrowse() {
    // Opened with open() and deleted on close: OnBrowse returns at once, and the chosen file
    // reaches the path box through fileSelected.
    auto* dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(Q(fwtext::kFileFilter));
    // The folder of the current path; its file only when there is one.
    const QFileInfo current(path_->text());
    if (!path_->text().isEmpty()) {
        // Example: for "/home/fw/new.mot" that does not exist while /home/fw does, the dialog
        // opens in /home/fw with no file selected.
        if (current.isDir())
            dialog->setDirectory(current.absoluteFilePath());
        else if (QFileInfo(current.absolutePath()).isDir())
            dialog->setDirectory(current.absolutePath());
        if (current.isFile()) dialog->selectFile(current.absoluteFilePath());
    }
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { path_->setText(QDir::toNativeSeparators(file)); });
    dialog->open();
}

void CFwLoaderDlg::OnUpdate() {
    const QString path = path_->text();
    // Both early returns enable the controls again; only the empty-path case also shows the help
    // again.
    EnableControls(false);
    ShowHelp(false);
    if (path.isEmpty()) {
        MessageBox(fwtext::kTitleError, fwtext::kNoPath, UpdateIcon::Error);
        EnableControls(true);
        ShowHelp(true);
        return;
    }
    if (!QFileInfo::exists(path)) {
        // The help text stays hidden until the next update ends.
        MessageBox(fwtext::kTitleError, fwtext::kNoFile, UpdateIcon::Error);
        EnableControls(true);
        return;
    }
    // The extension is not checked: any existing file is sent.
    StartUpdate(rootRadio_->isChecked() ? UpdateMode::Root : UpdateMode::Normal);
}

void CFwLoaderDlg::StartUpdate(UpdateMode mode) {
    // A previous worker that ended but was not joined is joined before its thread object is
    // replaced.
    if (worker_.joinable()) worker_.join();
    UpdateRequest request;
    request.queue = queue_;
    // encodeName gives the file name in the local 8-bit encoding used for file paths.
    request.path = QFile::encodeName(path_->text()).toStdString();
    request.mode = mode;
    request.readyCheck = readyCheck_;
    // Set before the thread starts, so close and reject refuse from now on.
    updating_ = true;
    workerDone_ = false;
    // The worker gets a copy of the request. It posts OnUpdateEnded unless the dialog is closing,
    // and sets workerDone_ only after that post.
    worker_ = std::thread([this, request] {
        const UpdateOutcome outcome = UpdateThread(request, services_, *this);
        if (!closing_) calls_.Post([this, outcome] { OnUpdateEnded(outcome); });
        workerDone_ = true;
    });
}

void CFwLoaderDlg::OnUpdateEnded(UpdateOutcome outcome) {
    // The worker's last step after posting is to set workerDone_; join waits for that step.
    if (worker_.joinable()) worker_.join();
    updating_ = false;
    emit UpdateEnded(static_cast<int>(outcome));
}

template <typename F>
void CFwLoaderDlg::OnWindowThread(F&& f, bool wait) {
    // Calls made on the window thread itself, such as those from OnUpdate, run directly.
    if (calls_.OnWindowThread()) {
        f();
        return;
    }
    // closing_ is checked again when the call runs, because it may be set after the call was
    // handed over.
    if (closing_) return;
    auto call = [this, f = std::forward<F>(f)] {
        if (!closing_) f();
    };
    if (wait) {
        // With wait set the call goes through calls_.Run, otherwise through calls_.Post;
        // MessageBox is the only caller here that passes true.
        calls_.Run(call);
    } else {
        calls_.Post(call);
    }
}

void CFwLoaderDlg::ShowProgress(bool show) {
    OnWindowThread([this, show] {
        progress_->setVisible(show);
        percent_->setVisible(show);
    });
}

void CFwLoaderDlg::ShowHelp(bool show) {
    OnWindowThread([this, show] { help_->setVisible(show); });
}

void CFwLoaderDlg::SetProgressRange(int lower, int upper) {
    OnWindowThread([this, lower, upper] { progress_->setRange(lower, upper); });
}

void CFwLoaderDlg::SetProgressPosition(int position) {
    OnWindowThread([this, position] { progress_->setValue(position); });
}

void CFwLoaderDlg::SetProgressStep(int step) {
    // Kept for StepProgress; it is set on the window thread like every widget change.
    OnWindowThread([this, step] { progressStep_ = step; });
}

void CFwLoaderDlg::StepProgress() {
    OnWindowThread([this] {
        // Capped at the maximum: a value of 95 with a step of 10 and a maximum of 100 gives 100.
        const int next = std::min(progress_->maximum(), progress_->value() + progressStep_);
        progress_->setValue(next);
    });
}

void CFwLoaderDlg::SetPercentText(const std::string& text) {
    // The text is captured by copy, because a posted call can run after the caller's string is
    // gone.
    OnWindowThread([this, text] { percent_->setText(QString::fromStdString(text)); });
}

void CFwLoaderDlg::EnableControls(bool enable) {
    OnWindowThread([this, enable] {
        // The radio buttons are left as they are; only these four controls change.
        update_->setEnabled(enable);
        exit_->setEnabled(enable);
        path_->setEnabled(enable);
        browse_->setEnabled(enable);
    });
}

void CFwLoaderDlg::MessageBox(const std::string& title, const std::string& text, UpdateIcon icon) {
    OnWindowThread(
        [this, title, text, icon] {
            // A modal box with the dialog as its owner; the only call passed with wait true, so a
            // worker's call returns only after the box has been closed.
            QMessageBox box(
                icon == UpdateIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, this);
            box.exec();
        },
        true);
}

}  // namespace prn
