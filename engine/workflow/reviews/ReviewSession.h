#pragma once

#include "pictures/PreviewImage.h"
#include "process/ProgressReceiver.h"
#include "workflow/graph/StepOptions.h"
#include "workflow/reviews/ReviewPictures.h"

#include <optional>
#include <stop_token>
#include <string>

namespace halvorn {

// What the workflow window shows while a run is paused before a step: a session prepared once over the step's
// inputs that renders before and after pictures for each new value of the step's settings (the step's options as
// the window holds them). Live sessions render on every change; the others only when the user asks.
class ReviewSession {
public:
    virtual ~ReviewSession() = default;

    virtual bool Live() const = 0;
    // The line under the pictures; read again after every render.
    virtual std::string Description() const = 0;
    virtual ReviewPictures Render(const StepOptions& settings, const ProgressReceiver& progress,
                                  std::stop_token token) = 0;

    // The size of the full-size picture behind the session's full-size window; 0 when it has none.
    virtual int FullWidth() const { return 0; }
    virtual int FullHeight() const { return 0; }
    // One window of the full-size picture, before or after the settings; none for a session without one.
    virtual std::optional<PreviewImage> RenderWindow(const StepOptions& settings, bool before, int x, int y,
                                                     int width, int height, std::stop_token token);
    // Whether the session can show its stars without the background.
    virtual bool HasBackground() const { return false; }

    // Set by the window's "Show the background" switch before a render.
    bool ShowBackground = true;
};

} // namespace halvorn
