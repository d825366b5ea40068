#pragma once
// What the update procedure needs from its window. The procedure runs on a
// worker thread and never touches a control itself: the window carries each
// call over to its own thread. MessageBox returns only once the user has
// closed the box.

#include <string>

namespace prn {

enum class UpdateIcon { Information, Error };

class UpdateWindow {
  public:
    virtual ~UpdateWindow() = default;

    // The progress bar (1005) and the percent text (1015) together.
    virtual void ShowProgress(bool show) = 0;
    // The help text (1010).
    virtual void ShowHelp(bool show) = 0;
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetProgressStep(int step) = 0;
    // Advances the progress bar by its step.
    virtual void StepProgress() = 0;
    virtual void SetPercentText(const std::string& text) = 0;
    // The Update button, the Exit button and the path box.
    virtual void EnableControls(bool enable) = 0;
    virtual void MessageBox(const std::string& title, const std::string& text, UpdateIcon icon) = 0;
};

}  // namespace prn
