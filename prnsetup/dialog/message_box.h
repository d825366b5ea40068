#pragma once
// The message boxes of the window and its dialogs, owned by the widget that
// raises them.

#include <QWidget>
#include <string>

#include "operations/messages.h"

namespace prn {

MessageAnswer ShowMessageBox(QWidget* owner, const std::string& caption, const std::string& text,
                             MessageIcon icon, MessageButtons buttons);

}  // namespace prn
