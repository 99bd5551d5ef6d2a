/*
 * Learns which outside programs can run and turns that into the flags, names and notes the editor
 * shows. FindAsync gathers an Answer on the pool and posts it to the UI thread, where Apply
 * replaces the state and emits one Changed. After that, sharpening and noise reduction are
 * available either way through their built-in methods, while star removal needs a program.
 */
#include "viewmodels/editor/EditorOutsideTools.h"

#include "common/OperationErrors.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/RcAstro.h"
#include "process/tools/StarNetAstro.h"
#include "process/tools/ToolRouting.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/editor/DenoiseSettings.h"

#include <exception>
#include <utility>

namespace halvorn::app {
namespace {

constexpr const char* BuiltInDenoiseName = "Veldrin wavelet (built-in)";
constexpr const char* BuiltInBlurText = " Using Veldrin's own deconvolution (Richardson-Lucy, the blur measured from the "
                                        "stars).";
constexpr const char* BuiltInDenoiseNote =
    "NoiseXTerminator and DeepSNR are not set up; using Veldrin's own wavelet noise reduction.";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

EditorOutsideTools::Answer EditorOutsideTools::Answer::Find(OutsideTools& tools, std::stop_token stop) {
    try {
        ToolRouting::Refresh(tools, stop);
    } catch (const Cancelled&) {
        // Caught ahead of the general handler, so that a stop is not taken for a failed refresh.
        throw;
    } catch (const std::exception&) {
        // The listing stays as it was; what is installed still answers.
    }
    // A stop can also arrive while the refresh succeeds or fails for another reason; it still ends
    // without an answer.
    if (stop.stop_requested()) {
        throw Cancelled();
    }
    Answer answer;
    answer.BlurRuns = ToolRouting::CanRun("bxt", tools);
    answer.DenoiseRuns = ToolRouting::CanRun("nxt", tools);
    // A route that is not null means another program stands in for the one asked for.
    answer.DenoiseByStandIn = ToolRouting::Route("nxt", tools) != nullptr;
    answer.StarsRun = ToolRouting::CanRun("sxt", tools);
    answer.StarsByStandIn = ToolRouting::Route("sxt", tools) != nullptr;
    answer.RcAstroFound = RcAstro::Find(tools).has_value();
    answer.StarToolName = ToolRouting::NameOf("sxt", tools);
    answer.DenoiseToolName = ToolRouting::NameOf("nxt", tools);
    answer.StarsMissing = ToolRouting::Missing("sxt");
    return answer;
}

EditorOutsideTools::EditorOutsideTools(std::shared_ptr<OutsideTools> tools, DenoiseSettings& denoise,
                                       QObject* parent)
    : QObject(parent), m_tools(std::move(tools)), m_denoise(denoise) {
    // From here on m_tools is never null, which FindAsync relies on when it dereferences it.
    if (!m_tools) {
        // No search roots at all: nothing outside is found.
        m_tools = std::make_shared<OutsideTools>(
            ProgramSearchRoots{.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}});
    }
}

EditorOutsideTools::~EditorOutsideTools() {
    // This asks the search to stop but does not wait for it. A running task holds its own share of
    // the tools, and its posted call finds m_alive expired.
    m_stop.request_stop();
}

void EditorOutsideTools::FindAsync(const ViewModelServices& services) {
    if (m_finding) {
        return;
    }
    m_finding = true;
    emit Changed();
    UiDispatcher& dispatcher = services.Dispatcher;
    const std::weak_ptr<Alive> alive = m_alive;
    // The task carries this but uses it only in the posted call, after the check that the object
    // still exists.
    services.Pool.RunShort([this, alive, tools = m_tools, stop = m_stop.get_token(), &dispatcher] {
        std::shared_ptr<const Answer> answer;
        try {
            answer = std::make_shared<const Answer>(Answer::Find(*tools, stop));
        } catch (const Cancelled&) {
            return;
        }
        dispatcher.Post([this, alive, answer] {
            if (!alive.expired()) {
                Apply(*answer);
            }
        });
    });
}

void EditorOutsideTools::Apply(const Answer& answer) {
    m_blurAvailable = answer.BlurRuns;
    m_denoiseAvailable = answer.DenoiseRuns;
    m_starToolAvailable = answer.StarsRun;
    m_starToolName = Q(answer.StarToolName);
    m_canUnscreen = m_starToolAvailable && !answer.StarsByStandIn;
    const bool outsideDenoise = answer.DenoiseRuns;
    m_denoiseToolName = outsideDenoise ? Q(answer.DenoiseToolName) : QString::fromUtf8(BuiltInDenoiseName);
    m_denoise.SetFull(!outsideDenoise || !answer.DenoiseByStandIn);
    const QString prefix = answer.RcAstroFound ? QString() : QStringLiteral("BlurXTerminator is not installed.");
    // This reads the flag as the answer set it, so it must come before the flag is forced to true
    // below; otherwise the built-in method would never be chosen.
    m_blurIsBuiltIn = !m_blurAvailable;
    // The built-in text starts with a space to follow the prefix. When the prefix is empty,
    // trimming removes that space.
    m_blurToolNote = m_blurIsBuiltIn ? (prefix + QString::fromUtf8(BuiltInBlurText)).trimmed() : QString();
    m_blurAvailable = true;
    m_denoiseIsBuiltIn = !outsideDenoise;
    m_denoiseAvailable = true;
    m_starToolNote = m_starToolAvailable ? QString() : Q(answer.StarsMissing);
    m_denoiseToolNote = m_denoiseIsBuiltIn ? QString::fromUtf8(BuiltInDenoiseNote) : QString();
    // Cleared before the signal, so listeners that read Finding see the search as over.
    m_finding = false;
    emit Changed();
}

void EditorOutsideTools::SetHasStars(bool hasStars) {
    if (Assign(m_hasStars, hasStars)) {
        emit Changed();
    }
}

QString EditorOutsideTools::BlurToolBadge() const {
    return m_blurIsBuiltIn ? QStringLiteral("Built-in") : QStringLiteral("BlurXTerminator");
}

QString EditorOutsideTools::DenoiseToolBadge() const {
    return m_denoiseIsBuiltIn ? QStringLiteral("Built-in") : m_denoiseToolName;
}

QString EditorOutsideTools::StarToolBadge() const {
    // A program that can run is named even if the picture has a stars layer; "Separated" appears
    // only when there is a layer but no program.
    if (m_starToolAvailable) {
        return m_starToolName;
    }
    return m_hasStars ? QStringLiteral("Separated") : QStringLiteral("Unavailable");
}

} // namespace halvorn::app
