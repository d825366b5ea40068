#pragma once
// The checks the password dialogs make before anything goes to the printer.

#include <string>

namespace prn {

// The verification dialog: nullptr when the password may be sent, else the
// message to show.
const char* CheckVerifyInput(const std::string& password);

// The change dialog, in order: any field empty; a new password that is not
// six characters or a confirmation of another length; new password and
// confirmation differing. nullptr when the old password may be checked.
const char* CheckChangeInput(const std::string& oldPassword, const std::string& newPassword,
                             const std::string& confirmation);

}  // namespace prn
