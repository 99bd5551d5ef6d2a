/*
 * Reads a workflow's result as the editor would receive it, and connects the workflow's editor
 * hand-off to the editor of this session. Opening is split in two: Port's Open starts the editor
 * and stores the callback, and AnswerArrived, called repeatedly by whoever waits, passes on the
 * outcome once the editor has finished opening.
 */
#include "WorkflowEditorCommands.h"

#include "EditorSession.h"

#include "edit/LookJson.h"
#include "pictures/FitsWriter.h"
#include "viewmodels/workflow/WorkflowViewModel.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace halvorn::hvvm {
namespace {

constexpr auto SourceUsage = "usage: hvvm workflow editor-source [--fits OUT] [--stars-fits OUT]";

// The spans point into the picture's planes without copying, so the picture must stay unchanged
// until the file is written.
void WriteFits(const std::string& path, const app::LinearPicture& picture) {
    const std::vector<std::span<const float>> planes(picture.Planes.begin(), picture.Planes.end());
    FitsWriter::WritePlanes(path, planes, picture.Width, picture.Height);
}

// JSON has no notation for NaN or infinity, so such a value is given as null.
Json NumberOrNull(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// Describes the source without its pixels: Planes is their number, not their content.
Json SourceJson(const app::EditorSource& source) {
    return Json{{"Title", source.Title},
                {"Detail", source.Detail},
                {"FileStem", source.FileStem},
                {"Width", source.Picture.Width},
                {"Height", source.Picture.Height},
                {"Planes", source.Picture.Planes.size()},
                {"HasStars", source.Stars.has_value()},
                {"StarsLabel", source.StarsLabel},
                {"InitialStarsLook", source.InitialStarsLook ? LookToJson(*source.InitialStarsLook) : Json(nullptr)},
                {"Inputs", source.Inputs},
                {"Kind", source.Kind},
                {"SkyNoiseReference", NumberOrNull(source.SkyNoiseReference)},
                {"SkyNoiseReferencePeak", NumberOrNull(source.SkyNoiseReferencePeak)},
                {"TemporaryDirectory", source.TemporaryDirectory}};
}

} // namespace

// The callbacks capture this, so the port must neither move nor be destroyed while the hand-off
// can call them.
app::WorkflowEditorHandOff::EditorPort WorkflowEditorPort::Port() {
    return app::WorkflowEditorHandOff::EditorPort{
        .IsOpen = [this] { return EditorOpen(m_session); },
        .Raise = [] {},
        .Open =
            [this](app::EditorSource source, std::function<void(bool)> opened) {
                // The shared pointer lets the function be copied without copying the picture. The
                // source is moved out on the first call, so the function can deliver it once.
                auto held = std::make_shared<app::EditorSource>(std::move(source));
                StartEditor(m_session, [held] { return std::move(*held); });
                m_pending = std::move(opened);
            }};
}

void WorkflowEditorPort::AnswerArrived() {
    if (!m_pending || !m_session.Editor || m_session.Editor->Opening) {
        return;
    }
    // m_pending is emptied before the callback runs, so the answer is given once, and the callback
    // may start another opening. False means that opening ended without an editor.
    std::exchange(m_pending, {})(m_session.Editor->Editor != nullptr);
}

Json EditorSourceCommand(Session& session, app::WorkflowViewModel& model, const Arguments& args) {
    std::optional<std::string> fits;
    std::optional<std::string> starsFits;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--fits" && i + 1 < args.size()) {
            fits = args[++i];
        } else if (args[i] == "--stars-fits" && i + 1 < args.size()) {
            starsFits = args[++i];
        } else {
            throw std::invalid_argument(SourceUsage);
        }
    }
    bool done = false;
    std::optional<app::EditorSource> source;
    model.EditorSourceAsync([&](std::optional<app::EditorSource> made) {
        source = std::move(made);
        done = true;
    });
    if (!session.WaitUntil([&] { return done; })) {
        throw std::runtime_error("hvvm workflow editor-source: the result was not read in time.");
    }
    // Without a result no file is written even if one was asked for; Source is then null and
    // Status carries the model's text.
    if (source && fits) {
        WriteFits(*fits, source->Picture);
    }
    if (source && source->Stars && starsFits) {
        WriteFits(*starsFits, *source->Stars);
    }
    return Json{{"Source", source ? SourceJson(*source) : Json(nullptr)}, {"Status", model.Status().toStdString()}};
}

} // namespace halvorn::hvvm
