/*
 * Shows one modal Qt message box owned by the given widget, mapping the program's icon and button
 * choices onto Qt's standard ones and the pressed button back onto an answer.
 */
#include "prnsetup/dialog/message_box.h"

#include <QMessageBox>

namespace prn {

MessageAnswer ShowMessageBox(QWidget* owner, const std::string& caption, const std::string& text,
                             MessageIcon icon, MessageButtons buttons) {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (icon) {
        case MessageIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    // Only OkCancel gets a second button, with OK as the default; every other button choice gets
    // OK alone.
    if (buttons == MessageButtons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int pressed = box.exec();
    // Only an exec() result of Ok maps to Ok; any other result, Cancel included, comes back as
    // Cancel.
    return pressed == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

}  // namespace prn
