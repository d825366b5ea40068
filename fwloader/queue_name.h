#pragma once
// The program's command line is the name of one printer queue.

#include <string>

namespace prn {

// The arguments after the program name joined by single spaces
// (JoinArguments), cut after kMaxQueueNameChars characters (never inside a
// character's UTF-8 sequence).
std::string QueueNameFromArguments(int argc, const char* const* argv);

// The window title: "<queue>_FW Update", or "FW Update" without a queue.
std::string UpdaterTitle(const std::string& queue);

}  // namespace prn
