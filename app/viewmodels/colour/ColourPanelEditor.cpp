/*
 * Prepares what the editor needs to work on the colour picture on screen. EditorSourceMaker
 * gathers the texts, the stored stack files and the stars choices at once, and returns a function
 * that adds the large pixel planes later on another thread. A stars choice makes its picture only
 * when asked: it posts a run to the UI thread, blocks its own thread on a future until the run
 * answers, then reads the stored FITS file back. The shared closing flag and the stop token end
 * that wait early.
 */
#include "viewmodels/colour/ColourPanel.h"

#include "common/OperationErrors.h"
#include "pictures/FitsReader.h"
#include "stores/StackStore.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/StackEntries.h"
#include "workflow/ColourPictureFile.h"
#include "workflow/ColourStackPlanning.h"
#include "workflow/SessionFilters.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

namespace halvorn::app {
namespace {

// How often a thread waiting for a picture made on the UI thread looks whether it should stop waiting.
constexpr auto WaitStep = std::chrono::milliseconds(50);

// Case and outer spaces don't count, inner ones do: " M 31" matches "m 31", but "M31" does not.
bool SameTarget(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).trimmed().compare(QString::fromStdString(b).trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

// Goes back from the picture to the scanned sessions, so it yields nothing when their options no
// longer include its palette and target.
std::vector<std::string> ColourPanel::ColourStackFiles(const ColourPicture& picture) const {
    StackStore* store = m_needs.Run.Entries.Stacks();
    if (store == nullptr) {
        return {};
    }
    const std::vector<ColourPictureOption> options = ColourOptions();
    // The frame set is left out of the match, because one option serves both sets; the set only
    // picks the key suffix below.
    const auto option = std::ranges::find_if(options, [&](const ColourPictureOption& candidate) {
        return candidate.Palette == picture.Palette && SameTarget(candidate.Target, picture.Target);
    });
    if (option == options.end() || !option->Sessions) {
        return {};
    }
    const int set = picture.AllFrames ? ColourStackPlanning::AllFramesSet : StackFrameSets::Good;
    std::vector<std::string> files;
    for (const auto& [role, session] : *option->Sessions) {
        // The stack's key is built from the session's key and its first frame's path; a session
        // without frames gives an empty path.
        const std::string first = session.Frames.empty() ? std::string() : session.Frames.front()->Path;
        const std::optional<StackEntry> entry =
            store->Find(StackEntries::StackKey(session.Key, first) + StackFrameSets::KeySuffix(set));
        // With an error code these file checks report a missing or unreadable file as false
        // instead of throwing, so a stack deleted from disk is just left out.
        std::error_code error;
        if (!entry || entry->Path.empty() || !std::filesystem::is_regular_file(entry->Path, error)) {
            continue;
        }
        // Compares the files themselves, not the path texts, so one stack that serves two roles is
        // listed once even when its path is spelled differently.
        const bool listed = std::ranges::any_of(files, [&](const std::string& path) {
            return std::filesystem::equivalent(path, entry->Path, error);
        });
        if (!listed) {
            files.push_back(entry->Path);
        }
    }
    return files;
}

// Make must run off the UI thread: it blocks until work posted there answers, and on the UI thread
// that work could not start.
StarsChoice ColourPanel::StarsChoiceOf(const ColourPictureOption& option) {
    const std::string name = option.Name();
    return {.Label = name + " picture" + (option.AllFrames ? " \u00b7 all frames" : ""),
            .Detail = option.Detail(),
            .Make = [this, option, name, closing = m_closing](const StarsChoice::Reporter& report,
                                                              std::stop_token token) -> LinearPicture {
                if (closing->load()) {
                    return {};
                }
                report("Making the " + name + " picture\u2026");
                // The run belongs to the UI thread: it is started there, and its stored file read back here.
                auto answer = std::make_shared<std::promise<Outcome<std::string>>>();
                std::future<Outcome<std::string>> stored = answer->get_future();
                m_needs.Run.Runner.Post([this, option, report, token, answer] {
                    // The promise takes one answer, and a second set_value would throw. Both
                    // Finished and a refused start can answer, so whichever comes first sets this
                    // flag.
                    auto answered = std::make_shared<bool>(false);
                    const bool started = BuildColourPicture(
                        {.Option = option,
                         .Show = false,
                         .Progress = [report](const QString& text) { report(text.toStdString()); },
                         .Token = token,
                         .Finished =
                             [answer, answered](Outcome<std::string> outcome) {
                                 if (!std::exchange(*answered, true)) {
                                     answer->set_value(std::move(outcome));
                                 }
                             }});
                    if (!started && !std::exchange(*answered, true)) {
                        answer->set_value(Outcome<std::string>::Failed("The picture could not be started."));
                    }
                });
                // Wakes every 50 ms to look for a stop or a shutdown, and then gives an empty
                // picture. The posted work shares ownership of the promise, so an answer that
                // comes after this thread has left still has somewhere to go.
                while (stored.wait_for(WaitStep) != std::future_status::ready) {
                    if (token.stop_requested() || closing->load()) {
                        return {};
                    }
                }
                // A failed run throws with its message, an outcome without a value or with an
                // empty path gives an empty picture, and a path is read as FITS.
                const Outcome<std::string> outcome = stored.get();
                if (outcome.IsFailed()) {
                    throw InvalidOperation(outcome.Error());
                }
                if (!outcome.HasValue() || outcome.Value().empty()) {
                    return {};
                }
                FitsImage read = FitsReader::Read(outcome.Value());
                LinearPicture picture{.Width = read.Width, .Height = read.Height};
                for (const FloatBuffer& plane : read.Planes) {
                    picture.Planes.emplace_back(plane.begin(), plane.end());
                }
                return picture;
            }};
}

std::function<EditorSource()> ColourPanel::EditorSourceMaker(const std::string& temporary,
                                                             std::optional<PlateSolution> plate) {
    // The empty function has to be tested for before the call, since calling it throws
    // std::bad_function_call.
    if (!m_shown) {
        return {};
    }
    const ColourPicture& picture = *m_shown;
    EditorSource source{
        .Title = (picture.Target.empty() ? std::string() : picture.Target + " \u00b7 ") + Palettes::Name(picture.Palette),
        .Detail = picture.Caption,
        .FileStem = ColourPictureFile::FileStem(picture.Target, picture.Palette, picture.AllFrames),
        .TemporaryDirectory = temporary,
        .InitialLook = LayerLook::Default(LayerKind::Sky),
        .FitFullResolution = true,
        .Plate = std::move(plate),
        .Inputs = ColourStackFiles(picture),
    };
    if (source.FileStem.empty()) {
        source.FileStem = "picture";
    }
    // The other pictures of the target: another palette, or the same one of the other frame set.
    for (const ColourPictureOption& option : ColourOptionsForSelected()) {
        // The options follow the selected frame, whose target can differ from that of the picture
        // on screen.
        if (!SameTarget(option.Target, picture.Target)) {
            continue;
        }
        // With HOO of the good frames on screen, and HOO and SHO offered with rejected frames in
        // both, this leaves three choices: HOO all frames, SHO, and SHO all frames.
        std::vector<ColourPictureOption> versions{option};
        if (option.HasRejected()) {
            versions.push_back(option);
            versions.back().AllFrames = true;
        }
        for (const ColourPictureOption& version : versions) {
            if (version.Palette != picture.Palette || version.AllFrames != picture.AllFrames) {
                source.StarsChoices.push_back(StarsChoiceOf(version));
            }
        }
    }
    // The planes are copied off the UI thread.
    return [source = std::move(source), shown = m_shown]() mutable {
        // Holding the shared picture keeps its planes alive even if the panel shows another one
        // before this runs.
        source.Picture = {.Planes = shown->Linear, .Width = shown->Image.Width, .Height = shown->Image.Height};
        // Moves the captured source out, so the function gives a complete source only on its first
        // call.
        return std::move(source);
    };
}

} // namespace halvorn::app
