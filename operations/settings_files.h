#pragma once
// Import and export of settings files (".ccfg" in Client Mode, ".scfg" in
// Server Mode). The window chooses the path; everything else happens here.

#include <functional>
#include <string>

#include "operations/setup_window.h"
#include "operations/state.h"
#include "params/config_file.h"

namespace prn {

// The file type of the current mode.
ConfigKind CurrentConfigKind(const PrnSetupState& state);

// The name the file dialogs suggest: the queue name and the type's extension.
std::string SuggestedConfigName(const PrnSetupState& state);

// Imports the file at `path` into the held blocks. An empty path or a file
// that cannot be opened ends it quietly; an invalid file shows
// "Please import correctd config file.". On success the record is kept,
// applied to the held blocks of the current tree's categories (ImportedBlocks
// tells which), `onApplied` runs (the window resets its list editing), the
// list is filled for the current category from the held values, the
// description pane is cleared and the two write-scope radios are enabled.
// Sets ConfigImported to the result.
bool ImportConfig(PrnSetupState& state, SetupWindow& window, const std::string& path,
                  const std::function<void()>& onApplied = {});

// Exports the held blocks of the current mode to `path` ("Export Failed"
// when the file cannot be written; an existing file is then left as it was).
// Under LinkLock, so call it on a worker: a block of the file that is not
// known is read first; one that still cannot be read stops the export with
// a message naming it and no file is written. A block the printer refuses
// keeps the bytes held and is named in a message after the file is written.
// The Export command forgets a pending import before it asks for the path.
bool ExportConfig(PrnSetupState& state, SetupWindow& window, const std::string& path);

// The Export worker: the controls are disabled while ExportConfig runs, and
// the list shows the blocks it had to read. True when the file was written.
bool ExportThread(PrnSetupState& state, SetupWindow& window, const std::string& path);

}  // namespace prn
