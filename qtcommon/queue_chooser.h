#pragma once
// The small window a program started without a queue name (from the menu)
// shows first: the spooler's queues with their port kind, as `prnctl list`
// lists them; the program goes on with the queue chosen.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "link/context.h"
#include "link/queue_list.h"

class QDialogButtonBox;
class QLabel;
class QTreeWidget;

namespace prn {

namespace choosertext {
inline constexpr const char* kPrompt = "Choose the printer queue of the printer to work with:";
inline constexpr const char* kQueue = "Queue";
inline constexpr const char* kPort = "Port";
inline constexpr const char* kDescription = "Description";
inline constexpr const char* kNote = "Note";
inline constexpr const char* kNoQueues = "No printer queue was found. Install the printer first.";
inline constexpr const char* kUnavailable =
    "The printer queues cannot be listed: the print spooler is not available.";
}  // namespace choosertext

class QueueChooserDlg : public QDialog {
    Q_OBJECT

  public:
    // queues: nullopt when the spooler could not list them.
    QueueChooserDlg(const QString& title, std::optional<std::vector<QueueEntry>> queues,
                    QWidget* parent = nullptr);

    // The selected queue's name; empty while none is selected.
    std::string Chosen() const;

  private:
    void UpdateOk();

    std::vector<QueueEntry> queues_;
    QTreeWidget* list_ = nullptr;
    QLabel* note_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

// Lists the queues of the services' spooler in the chooser titled `title`
// and waits for the user. The chosen queue's name; nullopt when the user
// cancelled. A queue that cannot be used now (its reason is shown) may still
// be chosen: the program then says what is wrong, as with a name given.
std::optional<std::string> ChooseQueue(const LinkServices& services, const QString& title);

}  // namespace prn
