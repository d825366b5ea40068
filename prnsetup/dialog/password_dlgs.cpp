/*
 * Builds the two password dialogs from dialog-unit rectangles and runs their printer exchanges.
 * Each dialog's accept first checks the typed texts, shows an error box and stays open when they
 * fail. Otherwise ExchangeWhileBusy switches off the dialog's enabled direct children, raises the
 * shared flag and runs the exchange through RunWhileBusy, while a WindowThreadOwner sends the
 * exchange's message boxes back to the dialog through the window's calls. Only a successful
 * exchange closes the dialog as accepted; a failed one puts the focus back on the first edit.
 */
#include "prnsetup/dialog/password_dlgs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <functional>
#include <vector>

#include "operations/password.h"
#include "prnsetup/dialog/message_box.h"
#include "prnsetup/layout.h"
#include "prnsetup/password_input.h"
#include "prnsetup/texts.h"
#include "qtcommon/busy_wait.h"
#include "qtcommon/dialog_units.h"
#include "qtcommon/layout_fonts.h"
#include "qtcommon/text_fit.h"
#include "qtcommon/window_calls.h"

namespace prn {
namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// The text is right-aligned and wrapped inside its template rectangle, which is turned from dialog
// units into pixels by the dialog's font.
QLabel* MakeRightLabel(QWidget* parent, const char* text, const DialogUnits& units,
                       const DluRect& r) {
    auto* label = new QLabel(Q(text), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setWordWrap(true);
    label->setGeometry(units.ToPixels(r));
    return label;
}

// OK is the default button, so Enter in an edit calls accept. Cancel is not auto-default, so it
// never becomes the default on focus and Enter keeps pressing OK. Both buttons are named, so they
// can be found by object name.
void MakeButtons(QDialog* dialog, const DialogUnits& units, const DluRect& okRect,
                 const DluRect& cancelRect) {
    auto* ok = new QPushButton(Q(wtext::kOk), dialog);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setGeometry(units.ToPixels(okRect));
    auto* cancel = new QPushButton(Q(wtext::kCancel), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    cancel->setGeometry(units.ToPixels(cancelRect));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// Input errors always use the error caption, the error icon and a single OK button.
void ShowInputError(QWidget* owner, const char* text) {
    ShowMessageBox(owner, wtext::kErrorCaption, text, MessageIcon::Error, MessageButtons::Ok);
}

// A worker's message boxes, shown on the window thread by the dialog.
class WindowThreadOwner : public MessageOwner {
  public:
    WindowThreadOwner(WindowCalls& calls, MessageOwner& dialog) : calls_(calls), dialog_(dialog) {}
    // Every message box the exchange asks for goes through calls_ to the dialog's own MessageBox,
    // so the box is raised by the window's calls rather than directly by the worker.
    MessageAnswer MessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override {
        // Cancel is what comes back if the lambda never runs.
        MessageAnswer answer = MessageAnswer::Cancel;
        calls_.Run([&] { answer = dialog_.MessageBox(caption, text, icon, buttons); });
        return answer;
    }

  private:
    WindowCalls& calls_;
    MessageOwner& dialog_;
};

// Runs the printer exchange of a password dialog on a worker while the
// dialog waits busy (its controls off, so nothing is pressed twice); `flag`
// is up meanwhile. True when the exchange succeeded.
bool ExchangeWhileBusy(QDialog* dialog, MessageOwner& owner, std::atomic<bool>* flag,
                       const std::function<bool(MessageOwner&)>& exchange) {
    WindowCalls calls;
    WindowThreadOwner workerOwner(calls, owner);
    // QPointer entries turn null if a control is deleted while the exchange runs, so the
    // re-enabling loop skips it. Only controls that were enabled beforehand are collected, so
    // controls that were already off stay off afterwards.
    std::vector<QPointer<QWidget>> disabled;
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isEnabled()) continue;
        w->setEnabled(false);
        disabled.emplace_back(w);
    }
    // The flag is optional; with null, nothing is raised. It goes up after the controls are off
    // and comes down before they are back on.
    if (flag != nullptr) flag->store(true);
    bool ok = false;
    // The exchange gets workerOwner, not the dialog, so its message boxes go through calls_. ok is
    // written by the exchange through the reference capture and stays false if the exchange does
    // not return true.
    RunWhileBusy([&] { ok = exchange(workerOwner); });
    if (flag != nullptr) flag->store(false);
    for (const QPointer<QWidget>& w : disabled)
        if (w) w->setEnabled(true);
    return ok;
}

}  // namespace

// The validator accepts digits only, the empty text included. The length limit comes from the
// layout, and the characters are hidden.
QLineEdit* MakePasswordEdit(QWidget* parent, const char* cue) {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(layout::kPasswordMaxLength);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setPlaceholderText(Q(cue));
    return edit;
}

namespace {

// A password dialog's frame: name, caption, the template's font and size.
// The dialog units of that font, for placing the controls.
DialogUnits SetUpPasswordDialog(QDialog* dialog, const char* name, const char* caption, int width,
                                int height) {
    // The font is set before the DialogUnits are made, because the units are derived from this
    // font. The fixed size is width by height in those units.
    dialog->setObjectName(QString::fromUtf8(name));
    dialog->setWindowTitle(Q(caption));
    dialog->setFont(DialogFont(layout::kFontFamily, layout::kPasswordFontPoints));
    const DialogUnits units(dialog->font());
    dialog->setFixedSize(units.ToPixels(width, height));
    return units;
}

// One row of a password dialog: the right-aligned label, then the edit
// named by its control id.
QLineEdit* MakePasswordRow(QWidget* parent, const DialogUnits& units, const char* label,
                           const DluRect& labelRect, const char* cue, const char* id,
                           const DluRect& editRect) {
    // The label comes first and the edit second, so the edit follows the label in creation order.
    MakeRightLabel(parent, label, units, labelRect);
    QLineEdit* edit = MakePasswordEdit(parent, cue);
    edit->setObjectName(QString::fromUtf8(id));
    edit->setGeometry(units.ToPixels(editRect));
    return edit;
}

}  // namespace

CChangePasswordDlg::CChangePasswordDlg(const LinkServices& services, std::string printerName,
                                       QWidget* parent)
    : QDialog(parent), services_(services), printerName_(std::move(printerName)) {
    // The control ids 1021, 1022 and 1024 become the edits' object names, so the edits can be
    // looked up by id.
    const DialogUnits units = SetUpPasswordDialog(this, "changePassword", wtext::kChangeCaption,
                                                  layout::kChangeWidth, layout::kChangeHeight);
    oldEdit_ = MakePasswordRow(this, units, wtext::kOldLabel, layout::kOldLabel, wtext::kOldCue,
                               "1021", layout::kOldEdit);
    newEdit_ = MakePasswordRow(this, units, wtext::kNewLabel, layout::kNewLabel, wtext::kNewCue,
                               "1022", layout::kNewEdit);
    confirmEdit_ = MakePasswordRow(this, units, wtext::kConfirmLabel, layout::kConfirmLabel,
                                   wtext::kConfirmCue, "1024", layout::kConfirmEdit);
    MakeButtons(this, units, layout::kChangeOk, layout::kChangeCancel);
    // ShrinkTextsToFit runs after every control exists, so it sees all of them. The focus then
    // goes to the old-password edit.
    ShrinkTextsToFit(this);
    oldEdit_->setFocus();
}

MessageAnswer CChangePasswordDlg::MessageBox(const std::string& caption, const std::string& text,
                                             MessageIcon icon, MessageButtons buttons) {
    return ShowMessageBox(this, caption, text, icon, buttons);
}

void CChangePasswordDlg::accept() {
    // The three texts are read once into locals, and the exchange lambda below captures these
    // copies by reference.
    const std::string oldPassword = oldEdit_->text().toStdString();
    const std::string newPassword = newEdit_->text().toStdString();
    const std::string confirmation = confirmEdit_->text().toStdString();
    // CheckChangeInput returns an error text for input it refuses, or null when the texts pass. On
    // an error the dialog stays open and no exchange runs.
    if (const char* error = CheckChangeInput(oldPassword, newPassword, confirmation)) {
        ShowInputError(this, error);
        return;
    }
    // The old password is verified first, and && skips the write when that fails, so a wrong old
    // password never reaches WriteServicePassword. This dialog is both the widget switched off and
    // the owner of the message boxes.
    const bool changed = ExchangeWhileBusy(this, *this, exchangeFlag_, [&](MessageOwner& owner) {
        return VerifyServicePassword(owner, services_, printerName_, oldPassword,
                                     msg::kWrongOldPassword) &&
               WriteServicePassword(owner, services_, printerName_, newPassword);
    });
    // On failure the dialog stays open with the typed texts kept, and the focus goes back to the
    // old-password edit.
    if (!changed) {
        oldEdit_->setFocus();
        return;
    }
    QDialog::accept();
}

CDlgPasswordVerify::CDlgPasswordVerify(const LinkServices& services, std::string printerName,
                                       QWidget* parent)
    : QDialog(parent), services_(services), printerName_(std::move(printerName)) {
    const DialogUnits units = SetUpPasswordDialog(this, "passwordVerify", wtext::kVerifyCaption,
                                                  layout::kVerifyWidth, layout::kVerifyHeight);
    edit_ = MakePasswordRow(this, units, wtext::kPasswordLabel, layout::kVerifyLabel,
                            wtext::kPasswordCue, "1015", layout::kVerifyEdit);
    // The link text is kLinkFormat with kChangeLink filled into its %1. As rich text with link
    // interaction enabled, clicking it or activating it from the keyboard emits linkActivated,
    // which opens the change dialog.
    link_ = new QLabel(Q(wtext::kLinkFormat).arg(Q(wtext::kChangeLink)), this);
    link_->setObjectName(QStringLiteral("1022"));
    link_->setTextFormat(Qt::RichText);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link_->setGeometry(units.ToPixels(layout::kVerifyLink));
    connect(link_, &QLabel::linkActivated, this, &CDlgPasswordVerify::OnChangePassword);
    MakeButtons(this, units, layout::kVerifyOk, layout::kVerifyCancel);
    ShrinkTextsToFit(this);
    edit_->setFocus();
}

MessageAnswer CDlgPasswordVerify::MessageBox(const std::string& caption, const std::string& text,
                                             MessageIcon icon, MessageButtons buttons) {
    return ShowMessageBox(this, caption, text, icon, buttons);
}

void CDlgPasswordVerify::accept() {
    // password_ is stored before the check, so Password() holds the last typed text even after a
    // refused attempt. After accept it is the verified password.
    password_ = edit_->text().toStdString();
    if (const char* error = CheckVerifyInput(password_)) {
        ShowInputError(this, error);
        return;
    }
    // The wrong-password message is kWrongPassword here, where the change dialog uses
    // kWrongOldPassword.
    const bool right = ExchangeWhileBusy(this, *this, exchangeFlag_, [&](MessageOwner& owner) {
        return VerifyServicePassword(owner, services_, printerName_, password_,
                                     msg::kWrongPassword);
    });
    if (!right) {
        edit_->setFocus();
        return;
    }
    QDialog::accept();
}

void CDlgPasswordVerify::OnChangePassword() {
    // The change dialog gets this dialog's flag, so the same flag goes up during either dialog's
    // exchange. It is a stack object, destroyed when exec returns, whatever its result.
    CChangePasswordDlg change(services_, printerName_, this);
    change.SetExchangeFlag(exchangeFlag_);
    change.exec();
    // The focus goes back to the password edit whether the change dialog was accepted or
    // cancelled.
    edit_->setFocus();
}

}  // namespace prn
