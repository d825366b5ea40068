#pragma once
// The updater dialog: pick a firmware file and a mode, press Update. The
// update itself runs on a worker thread (UpdateThread); every call it makes
// into this window is carried over to the window's thread.

#include <QDialog>
#include <QPixmap>
#include <atomic>
#include <string>
#include <thread>

#include "fwloader/update_thread.h"
#include "fwloader/update_window.h"
#include "link/context.h"
#include "qtcommon/window_calls.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace prn {

class CFwLoaderDlg : public QDialog, public UpdateWindow {
    Q_OBJECT

  public:
    // services: how the update reaches the printer (FwLoader opens USB
    // printers exclusively). They must outlive the dialog.
    CFwLoaderDlg(const std::string& queue, const LinkServices& services, QWidget* parent = nullptr,
                 const ReadyCheckTiming& readyCheck = {});
    ~CFwLoaderDlg() override;

    // True from the Update click (after the file checks) until the update's
    // worker has ended.
    bool Updating() const { return updating_; }

    // UpdateWindow: safe from any thread; called from another thread each
    // one runs on the window's thread (MessageBox waits for the user).
    void ShowProgress(bool show) override;
    void ShowHelp(bool show) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPosition(int position) override;
    void SetProgressStep(int step) override;
    void StepProgress() override;
    void SetPercentText(const std::string& text) override;
    void EnableControls(bool enable) override;
    void MessageBox(const std::string& title, const std::string& text, UpdateIcon icon) override;

  public Q_SLOTS:
    void reject() override;

  Q_SIGNALS:
    // Emitted on the window's thread once an update's worker has ended.
    void UpdateEnded(int outcome);  // a prn::UpdateOutcome

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private Q_SLOTS:
    void OnUpdate();
    void OnBrowse();

  private:
    void CreateControls();
    void PlaceControls();
    void ApplyColours();
    void PlaceAtMouse();
    void StartUpdate(UpdateMode mode);
    void OnUpdateEnded(UpdateOutcome outcome);
    // Runs f on the window's thread: at once when already there, else as a
    // queued call (waiting for it to finish when wait is set).
    template <typename F>
    void OnWindowThread(F&& f, bool wait = false);

    // Declared first so it outlives everything a worker's call may touch.
    WindowCalls calls_;
    const std::string queue_;
    const LinkServices services_;
    const ReadyCheckTiming readyCheck_;
    QPixmap background_;

    QLabel* pathLabel_ = nullptr;
    QLineEdit* path_ = nullptr;
    QToolButton* browse_ = nullptr;
    QRadioButton* normalRadio_ = nullptr;
    QLabel* normalLabel_ = nullptr;
    QRadioButton* rootRadio_ = nullptr;
    QLabel* rootLabel_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPlainTextEdit* help_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    int progressStep_ = 10;

    bool updating_ = false;
    bool queueChecked_ = false;
    std::atomic<bool> closing_{false};
    std::atomic<bool> workerDone_{true};
    std::thread worker_;
};

}  // namespace prn
