#pragma once
// The printer's service password: the check behind the password dialogs and
// the change. The dialogs run both on a worker thread while they wait; the
// owner's message boxes must then reach the window thread.

#include <string>

#include "link/context.h"
#include "operations/setup_window.h"

namespace prn {

inline constexpr size_t kServicePasswordSize = 6;

// Reads the printer's password and compares it with typed (exact, case
// sensitive). False after telling the owner why: wrongText when they differ,
// the connection or busy message on failures (an empty reply, a printer
// that closed the link unanswered, included); silently for an empty typed
// password.
bool VerifyServicePassword(MessageOwner& owner, const LinkServices& services,
                           const std::string& queue, const std::string& typed,
                           const std::string& wrongText);

// Sends a new password (converted to the printer's code page, zero-filled to
// six bytes). True once it has been sent; no reply is read. A password whose
// code-page form needs more than six bytes is refused with a message rather
// than cut, which could leave a password nobody can type.
bool WriteServicePassword(MessageOwner& owner, const LinkServices& services,
                          const std::string& queue, const std::string& newPassword);

}  // namespace prn
