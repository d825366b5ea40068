#pragma once
// The two password dialogs of Server Mode: CDlgPasswordVerify asks for the
// printer's service password, CChangePasswordDlg changes it. Both collect
// and check the texts; the printer exchange is the operations', run on a
// worker thread while the dialog waits with the busy cursor.

#include <QDialog>
#include <atomic>
#include <string>

#include "link/context.h"
#include "operations/setup_window.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace prn {

// A digit-only password field, characters hidden, at most six.
QLineEdit* MakePasswordEdit(QWidget* parent, const char* cue);

class CChangePasswordDlg : public QDialog, public MessageOwner {
    Q_OBJECT

  public:
    CChangePasswordDlg(const LinkServices& services, std::string printerName,
                       QWidget* parent = nullptr);

    MessageAnswer MessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override;

    // Raised while the exchange runs (the window's PasswordExchange).
    void SetExchangeFlag(std::atomic<bool>* flag) { exchangeFlag_ = flag; }

    QLineEdit* OldEdit() const { return oldEdit_; }
    QLineEdit* NewEdit() const { return newEdit_; }
    QLineEdit* ConfirmEdit() const { return confirmEdit_; }

  public Q_SLOTS:
    void accept() override;

  private:
    const LinkServices& services_;
    std::string printerName_;
    std::atomic<bool>* exchangeFlag_ = nullptr;
    QLineEdit* oldEdit_;
    QLineEdit* newEdit_;
    QLineEdit* confirmEdit_;
};

class CDlgPasswordVerify : public QDialog, public MessageOwner {
    Q_OBJECT

  public:
    CDlgPasswordVerify(const LinkServices& services, std::string printerName,
                       QWidget* parent = nullptr);

    MessageAnswer MessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override;

    // Raised while an exchange of this dialog or its change dialog runs.
    void SetExchangeFlag(std::atomic<bool>* flag) { exchangeFlag_ = flag; }

    QLineEdit* PasswordEdit() const { return edit_; }
    QLabel* ChangeLink() const { return link_; }
    const std::string& Password() const { return password_; }

  public Q_SLOTS:
    void accept() override;
    void OnChangePassword();

  private:
    const LinkServices& services_;
    std::string printerName_;
    std::string password_;
    std::atomic<bool>* exchangeFlag_ = nullptr;
    QLineEdit* edit_;
    QLabel* link_;
};

}  // namespace prn
