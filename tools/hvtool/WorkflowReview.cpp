/*
 * Opens the review of one workflow step, renders it with the given settings, and reports what the
 * session says and how long the parts took. ReviewCommand reads its words, then turns all settings
 * texts into StepOptions through SettingsOf, and only after that fetches the step's inputs and
 * opens the session. Each settings record gives one render; PNG files are written after the last
 * one. Timing uses a steady clock, so changes of the system time do not disturb it.
 */
#include "WorkflowReview.h"

#include "ColourOptions.h"
#include "FitsOutput.h"
#include "PngFile.h"
#include "ToolOptionsJson.h"

#include "common/EchoedText.h"
#include "common/JsonText.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "edit/StarStretchOptions.h"
#include "workflow/reviews/ReviewFactory.h"
#include "workflow/reviews/Reviews.h"
#include "workflow/reviews/StarStretchReview.h"
#include "workflow/reviews/ToolReview.h"

#include <fmt/format.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace halvorn::hvtool {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr std::string_view Usage =
    "usage: review ID [--settings JSON]... [--before B.png] [--after A.png] [--window X,Y,W,H]";

double MillisecondsSince(Clock::time_point started) {
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// The workflow's star stretch, changed by the fields the JSON gives.
StarStretchOptions StarStretchFromJson(const std::string& text) {
    StarStretchOptions options = StarStretchReview::DefaultStretch();
    Json object;
    try {
        object = ParseJsonText(text, "The settings text");
    } catch (const InvalidData&) {
        throw std::invalid_argument("hvtool workflow review: the settings are not JSON: " + EchoedText(text));
    }
    // Pairs each JSON name with the member it sets, so a new setting needs a row here. Names must
    // match exactly and values must be numbers: {"Saturation":1.5} changes that one field, while
    // an unknown name or a quoted "1.5" is refused.
    const std::pair<const char*, double StarStretchOptions::*> fields[] = {
        {"Brightness", &StarStretchOptions::Brightness},     {"Saturation", &StarStretchOptions::Saturation},
        {"Tightness", &StarStretchOptions::Tightness},       {"ColorKeep", &StarStretchOptions::ColorKeep},
        {"CoreSoftness", &StarStretchOptions::CoreSoftness}, {"Strength", &StarStretchOptions::Strength},
        {"HaloMagenta", &StarStretchOptions::HaloMagenta}};
    for (const auto& [name, value] : object.items()) {
        bool known = false;
        for (const auto& [field, member] : fields) {
            if (name == field && value.is_number()) {
                options.*member = value.get<double>();
                known = true;
            }
        }
        if (!known) {
            throw std::invalid_argument("hvtool workflow review: unknown or bad setting " + EchoedText(name));
        }
    }
    return options;
}

// The step's settings record for its kind of review, from the JSON given.
StepOptions SettingsOf(const std::string& kind, const std::optional<std::string>& tool, const std::string& text) {
    const NumberCulture& culture = NumberCulture::Invariant();
    if (kind == "blend") return StepOptions::Of(ParseBlendOptions(text), culture);
    if (kind == "nb-hoo" || kind == "nb-sho") return StepOptions::Of(ParseCombineOptions(text), culture);
    if (kind == "color") return StepOptions::Of(ParseSpccOptions(text));
    if (kind == "gradient") return StepOptions::Of(ParseGradientOptions(text), culture);
    if (kind == "star-stretch") return StepOptions::Of(StarStretchFromJson(text));
    // The tool is looked at before the general case below: nxt has denoise options, and the other
    // tools of this kind are read as blur options.
    if (kind == "tool" && tool == "nxt") return StepOptions::Of(DenoiseOptionsFromJson("workflow", text), culture);
    if (kind == "tool") return StepOptions::Of(BlurOptionsFromJson("workflow", text), culture);
    // A kind without settings here gets empty StepOptions, and its settings text is not looked at.
    return {};
}

struct WindowArea {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

// `10,20,300,200` gives X 10, Y 20, Width 300 and Height 200; three or five numbers are refused.
// Whether the area fits the picture is not tested here.
WindowArea WindowOf(const std::string& text) {
    std::vector<int> values;
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) {
        values.push_back(static_cast<int>(NumberArgument("workflow review", "--window", part)));
    }
    if (values.size() != 4) {
        throw std::invalid_argument("hvtool workflow review: --window needs X,Y,W,H");
    }
    return WindowArea{.X = values[0], .Y = values[1], .Width = values[2], .Height = values[3]};
}

void WritePicture(const std::string& path, const PreviewImage& picture) {
    WritePng(path, picture);
}

// The reviews that work on the whole picture reduced.
bool IsReduced(const std::string& kind) {
    return kind == "blend" || kind == "gradient" || kind == "nb-hoo" || kind == "nb-sho" || kind == "color";
}

} // namespace

Json ReviewCommand(Workflow& workflow, Arguments words, const ReviewServices& services, std::stop_token stop) {
    if (words.empty()) {
        throw std::invalid_argument(std::string(Usage));
    }
    const WorkNode& node = workflow.Node(words[0]);
    std::vector<std::string> settings;
    std::optional<std::string> beforePath;
    std::optional<std::string> afterPath;
    std::optional<WindowArea> window;
    for (std::size_t i = 1; i < words.size(); ++i) {
        // A flag that needs a value but stands last falls through to the usage error.
        const bool hasValue = i + 1 < words.size();
        if (words[i] == "--settings" && hasValue) {
            settings.push_back(words[++i]);
        } else if (words[i] == "--before" && hasValue) {
            beforePath = words[++i];
        } else if (words[i] == "--after" && hasValue) {
            afterPath = words[++i];
        } else if (words[i] == "--window" && hasValue) {
            window = WindowOf(words[++i]);
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    if (!node.Review) {
        throw std::invalid_argument("hvtool workflow review: the step '" + EchoedText(node.Id) + "' has no review.");
    }
    const std::string& kind = *node.Review;
    // Settings it cannot read are refused before the session spends its time preparing.
    std::vector<StepOptions> runs;
    // Without --settings one render still takes place, with the empty object as its text, so
    // `runs` is never empty.
    for (const std::string& text : settings.empty() ? std::vector<std::string>{"{}"} : settings) {
        runs.push_back(SettingsOf(kind, node.Tool, text));
    }
    const PictureMap inputs = workflow.InputsOf(node);
    // PrepareMs covers opening the session alone; finding the inputs lies before the clock starts.
    Clock::time_point started = Clock::now();
    std::unique_ptr<ReviewSession> session =
        OpenReview(kind, node.Tool, inputs, services, stop);
    const double prepareMs = MillisecondsSince(started);
    // The session's own rendering of its before planes, the yardstick of its renders.
    const auto main = inputs.find(kind == "blend" ? "rgb" : "in");
    double pictureMs = 0;
    if (main != inputs.end() && main->second) {
        const WorkPicture& picture = *main->second;
        const auto planes = picture.GetPlanes();
        // Reduced kinds are measured at the reduction the width calls for, others with factor 1.
        // The reduction is done before the clock starts, so PictureMs holds the rendering alone.
        const int factor = IsReduced(kind) ? Reviews::ReductionFactor(picture.Width()) : 1;
        const Reviews::ReducedPlanes reduced = Reviews::ReduceAll(planes, picture.Width(), picture.Height(), factor);
        started = Clock::now();
        Reviews::Picture(reduced.Planes, reduced.Width, reduced.Height, std::nullopt);
        pictureMs = MillisecondsSince(started);
    }
    Json renders = Json::array();
    std::optional<ReviewPictures> last;
    std::optional<PreviewImage> lastWindow;
    for (const StepOptions& options : runs) {
        // The clock starts anew for each settings record: with --window, Ms holds the whole render
        // plus that of the window. `last` and `lastWindow` are overwritten each round, so the
        // files show the final settings.
        started = Clock::now();
        last = session->Render(options, {}, stop);
        if (window) {
            lastWindow = session->RenderWindow(options, false, window->X, window->Y, window->Width, window->Height,
                                               stop);
        }
        renders.push_back(Json{{"Ms", MillisecondsSince(started)}, {"Description", session->Description()}});
    }
    // A render may come without a Before picture; the file is then left out.
    if (last && beforePath && last->Before) {
        WritePicture(*beforePath, *last->Before);
    }
    if (afterPath) {
        // With --window the after file shows that area; the before file above still shows the
        // render's own Before picture.
        if (lastWindow) {
            WritePicture(*afterPath, *lastWindow);
        } else if (last && last->After) {
            WritePicture(*afterPath, *last->After);
        }
    }
    // Read after the renders, so this Description is the one left by the last of them, while each
    // entry of Renders keeps its own.
    Json output{{"Live", session->Live()},
                {"Description", session->Description()},
                {"FullWidth", session->FullWidth()},
                {"FullHeight", session->FullHeight()},
                {"HasBackground", session->HasBackground()},
                {"PrepareMs", prepareMs},
                {"PictureMs", pictureMs},
                {"Renders", renders}};
    // Only a tool review has a window and a peak to report, so for the other kinds these keys are
    // missing from the answer.
    if (const auto* tool = dynamic_cast<const ToolReview*>(session.get())) {
        output["Window"] = Json{{"X", tool->Window().X},
                                {"Y", tool->Window().Y},
                                {"Width", tool->Window().Width},
                                {"Height", tool->Window().Height}};
        output["ReferencePeak"] = tool->Peak();
    }
    return output;
}

} // namespace halvorn::hvtool
