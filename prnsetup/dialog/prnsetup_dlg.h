#pragma once
// PrnSetup's main window (dialog 102): the category tree, the parameter
// list, the printer info group and the command buttons. It owns the state
// its workers share (operations/state.h) and is their window: every call a
// worker makes runs here on the window thread while the worker waits, and
// wherever the window thread itself has to wait (for LinkLock, for the
// workers at shut-down) it keeps serving those calls.

#include <QDialog>
#include <QFont>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/context.h"
#include "operations/setup_window.h"
#include "operations/state.h"
#include "platform/event.h"
#include "qtcommon/window_calls.h"

class QButtonGroup;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace prn {

class CEditAbleListCtrl;
class StatusPipe;

class CPrnSetupDlg : public QDialog, public SetupWindow {
    Q_OBJECT

  public:
    CPrnSetupDlg(const std::string& printerName, const LinkServices& services,
                 QWidget* parent = nullptr, const OperationTiming& waits = {});
    ~CPrnSetupDlg() override;

    // --- SetupWindow: callable from any thread -----------------------------
    MessageAnswer MessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override;
    void EnableControl(int id, bool enable) override;
    void ShowControl(int id, bool show) override;
    void SetControlText(int id, const std::string& text) override;
    std::string ControlText(int id) override;
    void SetReadOnly(int id, bool readOnly) override;
    void SelectListEntry(int id, int index) override;
    int SelectedListEntry(int id) override;
    void FillList(size_t category, const std::vector<ListRow>& rows) override;
    std::optional<std::vector<std::string>> ListValueCells(size_t category) override;
    void SendPauseMonitor() override;
    void SendResumeMonitor() override;
    void ArmDisplayTimer(DisplayTimer why) override;

    // --- for the program and the tests ------------------------------------
    const std::string& PrinterName() const { return state_->PrinterName; }
    PrnSetupState& State() { return *state_; }
    // The display timer's delays (a benchmark shortens them).
    void SetDisplayDelays(const DisplayDelays& delays) { displayDelays_ = delays; }
    QTreeWidget* CategoryTree() const { return tree_; }
    CEditAbleListCtrl* ParamList() const { return list_; }
    QWidget* Control(int id) const;
    const StatusPipe* Pipe() const { return pipe_.get(); }
    // The category index of a tree item, -1 for none.
    int CategoryOf(const QTreeWidgetItem* item) const;
    const std::vector<QTreeWidgetItem*>& TreeItems() const { return treeItems_; }
    const QFont& TreeFont() const { return treeFont_; }
    const QFont& ListFont() const { return listFont_; }
    const QFont& ButtonFont() const { return buttonFont_; }
    // The activity line: what runs now, or a short note of what just ended.
    QLabel* ActivityLine() const { return activity_; }

    // Chooses the settings file for Import (save false) or Export (save
    // true); an empty text when the user cancels. Tests set it in place of
    // the file dialog.
    std::function<QString(bool save)> chooseConfigFile;

    // The shut-down sequence; runs once, when the dialog ends or is
    // destroyed.
    void ShutDown();

  public Q_SLOTS:
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Building.
    void CreateControls();
    void Initialise();
    void InsertColumns();

    // Thread hand-over.
    bool OnWindowThread() const;
    void RunOnWindow(const std::function<void()>& fn);
    void ServePauses();
    void ReleasePauseWaiters();

    // Message-map handlers.
    void OnRead();
    void OnWrite();
    void OnRestoreAll();
    void OnRefresh();
    void OnExit();
    void OnModify();
    void OnCharsAbandon();
    void OnCharsConfirm();
    void OnImport();
    void OnExport();
    QString ChooseConfigFile(bool save);
    void OnClearCleanInfo();
    void OnServerMode();
    void OnClientMode();
    void OnUserEds();
    void OnFactoryEds();
    void OnTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void OnListSelection();
    void OnDisplayTimer();

    // Tree and modes.
    void BuildItemTables();
    void RebuildTree();
    void SelectFirstCategory();
    void ApplyMode(bool serverMode);
    void SetServerMode(bool on);
    void SetFactoryEds(bool on);
    // Gives the list the focus (which stores an open editor) and back.
    void FocusList();
    void FocusBounce();
    // The open list editor, one of its children or its popup list.
    bool InListEditor(const QWidget* widget) const;
    void RefreshDisplay();
    void Check(int id, bool checked);
    // Starts a write or restore worker whose end the activity line tells.
    void StartTracked(void (*body)(PrnSetupState&, SetupWindow&), std::atomic<int>& runs,
                      bool noteWhenDone);
    void UpdateActivity();
    void ShowDoneNote(const char* text);

    // Declared first so it outlives everything a worker's call may touch.
    WindowCalls calls_;
    std::unique_ptr<PrnSetupState> state_;
    std::unique_ptr<StatusPipe> pipe_;
    std::map<int, QWidget*> controls_;
    QTreeWidget* tree_ = nullptr;
    CEditAbleListCtrl* list_ = nullptr;
    QButtonGroup* modeGroup_ = nullptr;
    QButtonGroup* edsGroup_ = nullptr;
    QButtonGroup* writeGroup_ = nullptr;
    QFont treeFont_, listFont_, buttonFont_;
    std::vector<QTreeWidgetItem*> treeItems_;
    // The rows the list shows and the category they belong to.
    std::vector<ListRow> shownRows_;
    size_t shownCategory_ = static_cast<size_t>(-1);

    QLabel* activity_ = nullptr;
    QString doneNote_;
    QTimer doneNoteTimer_;
    QTimer activityTimer_;
    // Write and restore workers running (they end on their own threads).
    std::atomic<int> writeRuns_{0};
    std::atomic<int> restoreRuns_{0};
    // Message boxes shown so far (window thread): a write that showed none
    // went through.
    int messagesShown_ = 0;

    QTimer displayTimer_;
    DisplayDelays displayDelays_;
    QTimer pauseTimer_;
    QTimer joinTimer_;
    std::vector<std::shared_ptr<Event>> pauseWaiters_;
    bool bouncing_ = false;
    bool shutDown_ = false;
};

}  // namespace prn
