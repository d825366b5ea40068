/*
 * Checks the password dialogs' fields and returns the message to show, or nullptr when the input
 * may go on.
 */
#include "prnsetup/password_input.h"

#include "prnsetup/layout.h"
#include "prnsetup/texts.h"

namespace prn {

const char* CheckVerifyInput(const std::string& password) {
    return password.empty() ? wtext::kEmptyPassword : nullptr;
}

const char* CheckChangeInput(const std::string& oldPassword, const std::string& newPassword,
                             const std::string& confirmation) {
    if (oldPassword.empty() || newPassword.empty() || confirmation.empty())
        return wtext::kEmptyPassword;
    // The new password must be exactly layout::kPasswordMaxLength long. A confirmation of another
    // length is also reported as a length error, not as a mismatch.
    if (newPassword.size() != static_cast<size_t>(layout::kPasswordMaxLength) ||
        confirmation.size() != newPassword.size())
        return wtext::kPasswordLength;
    // Only reached once both lengths match, so this catches same-length passwords that differ.
    if (newPassword != confirmation) return wtext::kPasswordsDiffer;
    return nullptr;
}

}  // namespace prn
