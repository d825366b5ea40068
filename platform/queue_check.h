#pragma once
// Whether the queue a program was started for exists, so that a mistyped
// name is told as such rather than as a broken connection.

#include <string>

namespace prn {

class Spooler;

// True only when the spooler answers and lists no queue of exactly this
// name. An empty name, a missing spooler or one that cannot be read are not
// "unknown": those keep their own messages.
bool QueueUnknown(Spooler* spooler, const std::string& queue);

// The message both programs show for such a name.
std::string UnknownQueueMessage(const std::string& queue);

}  // namespace prn
