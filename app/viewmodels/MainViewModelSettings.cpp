/*
 * Gives the settings page its values and stores what the user changes there. The setters share one
 * pattern: leave if nothing changed, write into m_settings, call Request() and emit a signal so
 * that the page reads the values again. Work that may take long, such as pruning old stacks or
 * asking for the GPU's name, runs on m_runner and reports back through a second callback. The
 * stored tool choices are texts, translated to list positions by ChoiceOf and TextOf.
 */
#include "viewmodels/MainViewModel.h"

#include "services/TemporaryFolder.h"
#include "stacking/gpu/GpuHandOff.h"
#include "stores/SyncPaths.h"
#include "stores/ScanCache.h"
#include "stores/StackStore.h"
#include "viewmodels/PropertyRule.h"

#include <array>
#include <filesystem>

namespace halvorn::app {
namespace {

// Only the numbers offered in the list; SetKeptRecentStacks accepts other positive counts as well.
constexpr int KeptStackChoices[] = {4, 8, 12, 20, 30};
constexpr int TemporaryStackMaxAgeDays = 30;
// The stored texts of the tool choices, by position in the choice lists.
constexpr std::array<const char*, 3> ToolChoiceTexts{"auto", "rcastro", "starnetastro"};

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Puts the stored temporary folder into effect at start. Apply returns a message when it refuses a
// folder, so a true result here means failure: the setting is then dropped and the system's folder
// is used from now on.
void MainViewModel::InitTemporaryFolder() {
    auto& settings = m_settings.Settings();
    if (!settings.TemporaryFolder.empty() && TemporaryFolder::Apply(settings.TemporaryFolder)) {
        settings.TemporaryFolder.clear();
        m_settings.Request();
    }
    RefreshTemporaryFolder();
}

void MainViewModel::InitOutsidePrograms(const std::optional<ExternalApps::Roots>& roots) {
    // Given roots are used as they are; otherwise the environment is read each time the places are
    // asked for. The roots are copied into the lambda because the rows keep it after this method
    // has returned.
    const StarNetAstroSetting::Places places = [roots] {
        return roots ? *roots : ExternalApps::Roots::FromEnvironment();
    };
    // Each row gets a pointer to the settings member that holds its program's path, so one class
    // serves all four programs.
    const auto row = [&](StarNetAstroSetting::Program program) {
        return new StarNetAstroSetting(std::move(program), m_settings, m_runner, places, this);
    };
    m_rcAstro = row({.Name = "RC-Astro",
                     .FileName = "rc-astro",
                     .MissingNote = "Sharpen, noise reduction and star removal in the editor and the workflows need "
                                    "RC-Astro's command-line program (its CLI, from https://www.rc-astro.com).",
                     .Path = &AppSettings::RcAstroPath,
                     .DialogTitle = "Choose RC-Astro's command-line program (rc-astro)"});
    m_graXpert = row({.Name = "GraXpert",
                      .FileName = "GraXpert",
                      .MissingNote = "Optional: Veldrin removes gradients on its own. For GraXpert's AI model, "
                                     "download it (https://www.graxpert.com) and choose its program here if it is not "
                                     "found by itself.",
                      .Path = &AppSettings::GraXpertPath});
    const QString freeNote = "Free, from https://www.starnetastro.com. Unpack it in your bin or Applications folder, "
                             "or choose it here.";
    m_starNet = row({.Name = "StarNet2",
                     .FileName = "starnet2",
                     .Task = "Star removal",
                     .MissingNote = freeNote,
                     .Path = &AppSettings::StarNetPath});
    m_deepSnr = row({.Name = "DeepSNR",
                     .FileName = "deepsnr",
                     .Task = "Noise reduction",
                     .MissingNote = freeNote,
                     .Path = &AppSettings::DeepSnrPath});
    connect(m_rcAstro, &StarNetAstroSetting::Changed, this, &MainViewModel::RcAstroChanged);
    connect(m_graXpert, &StarNetAstroSetting::Changed, this, &MainViewModel::GraXpertChanged);
}

// Common path of the plain on/off settings, with the field named by a member pointer. Without a
// change there is neither a request nor a signal.
void MainViewModel::StoreSwitch(bool AppSettings::*setting, bool on) {
    if (Assign(m_settings.Settings().*setting, on)) {
        m_settings.Request();
        emit SettingSwitchesChanged();
    }
}

Command* MainViewModel::ToggleFitsViewerCommand() {
    return m_commands.Get("ToggleFitsViewer", [this](const QVariant&) { ToggleFitsViewer(); });
}

bool MainViewModel::StackRejectOutliers() const {
    return m_settings.Settings().RejectOutliers;
}

void MainViewModel::SetStackRejectOutliers(bool on) {
    StoreSwitch(&AppSettings::RejectOutliers, on);
}

bool MainViewModel::StackKeep() const {
    return m_settings.Settings().KeepStacks;
}

void MainViewModel::SetStackKeep(bool on) {
    StoreSwitch(&AppSettings::KeepStacks, on);
}

QString MainViewModel::StackKeepText() const {
    // No stack is current until stacking comes to the main view, so a kept stack's folder is the frames' own.
    return StackKeep() ? "Saved as FITS in a Stacks folder next to the frames."
                       : "Off: kept temporarily (newest few, up to a month).";
}

int MainViewModel::KeptRecentStacks() const {
    return m_settings.Settings().KeptRecentStacks;
}

// Counts of zero or less are ignored. A new count is stored first and then applied at once to the
// stacks already kept: going from 20 to 8 prunes down to the new limit in the background.
void MainViewModel::SetKeptRecentStacks(int count) {
    if (count <= 0 || !Assign(m_settings.Settings().KeptRecentStacks, count)) {
        return;
    }
    m_settings.Request();
    emit SettingSwitchesChanged();
    if (!m_scanCache) {
        return; // no scan database, no stack store
    }
    // The task gets its own copies of the path and the count, so it does not touch the view model
    // while running. If pruning fails, the new setting stays and only the status line tells of it.
    m_runner.Start<bool>(
        [database = m_scanCache->DatabasePath(), count](std::stop_token) {
            StackStore(database, SyncPaths::LocalDirectory() / "stacks")
                .PruneTemporary(count, TemporaryStackMaxAgeDays);
            return true;
        },
        [this](Outcome<bool> pruned) {
            if (pruned.IsFailed()) {
                SetStatus("Could not drop the older temporary stacks: " + Utf8(pruned.Error()), true);
            }
        });
}

QVariantList MainViewModel::KeptRecentStackChoices() {
    QVariantList choices;
    for (const int count : KeptStackChoices) {
        choices.push_back(count);
    }
    return choices;
}

bool MainViewModel::StackFullResolution() const {
    return m_settings.Settings().FullResolutionColour;
}

void MainViewModel::SetStackFullResolution(bool on) {
    StoreSwitch(&AppSettings::FullResolutionColour, on);
}

bool MainViewModel::StackBuildUp() const {
    return m_settings.Settings().ShowBuildUp;
}

void MainViewModel::SetStackBuildUp(bool on) {
    StoreSwitch(&AppSettings::ShowBuildUp, on);
}

// An unset choice counts as on, but without an accelerator the answer is off whatever is stored.
bool MainViewModel::StackUseGpu() const {
    return HasGpuAccelerator() && m_settings.Settings().UseGpu.value_or(true);
}

void MainViewModel::SetStackUseGpu(bool on) {
    auto& stored = m_settings.Settings().UseGpu;
    // The stored value is optional and an unset one equals neither true nor false. The first
    // explicit choice is therefore written even when it is "on", which is what the switch showed
    // already. This is also why StoreSwitch, made for plain bool fields, is not used.
    if (stored == on) {
        return;
    }
    stored = on;
    m_settings.Request();
    emit SettingSwitchesChanged();
}

QString MainViewModel::StackGpuLabel() const {
    // A name that is not yet known and a GPU that gives no name both lead to the plain label.
    return m_gpuName && !m_gpuName->empty() ? "Use the GPU (" + Utf8(*m_gpuName) + ")" : "Use the GPU";
}

void MainViewModel::ProbeGpuAccelerator() {
    if (m_gpuProbed) {
        return;
    }
    // Set before anything else is tried, so the probe is made at most once, even if there is no
    // accelerator object or the probe fails.
    m_gpuProbed = true;
    if (m_gpu == nullptr) {
        return;
    }
    // Three outcomes are kept apart: nullopt for no hardware GPU, an empty string for a GPU
    // without a name, and the name itself. Only the last two set m_gpuName and signal the page,
    // which then picks up the label.
    m_runner.Start<std::optional<std::string>>(
        [gpu = m_gpu](std::stop_token) -> std::optional<std::string> {
            if (!gpu->HasHardwareGpu()) {
                return std::nullopt;
            }
            return gpu->GpuDeviceName().value_or(std::string());
        },
        [this](Outcome<std::optional<std::string>> found) {
            if (found.HasValue() && found.Value()) {
                m_gpuName = found.Value();
                emit SettingSwitchesChanged();
            }
        });
}

bool MainViewModel::LoadStoredScansAtStart() const {
    return m_settings.Settings().LoadStoredScansAtStart;
}

void MainViewModel::SetLoadStoredScansAtStart(bool on) {
    StoreSwitch(&AppSettings::LoadStoredScansAtStart, on);
}

bool MainViewModel::TemporaryFolderIsCustom() const {
    return !m_settings.Settings().TemporaryFolder.empty();
}

void MainViewModel::RefreshTemporaryFolder() {
    // With an error code passed in, a missing temporary folder does not throw; the free space is
    // then -1, which leaves the note empty.
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    // Trailing slashes are cut, so "/tmp/" is shown as "/tmp". The size check keeps the root
    // folder "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const std::int64_t free = error ? -1 : TemporaryFolder::FreeBytes(folder);
    // Both assignments are made before their results are combined. Written directly into the
    // condition below, the second would be skipped whenever the first one had changed.
    const bool textChanged =
        Assign(m_temporaryFolderText, Utf8(folder) + (TemporaryFolderIsCustom() ? "" : " (the system's)"));
    const bool noteChanged =
        Assign(m_temporaryFolderNote, free < 0 ? QString() : Utf8(TemporaryFolder::Gigabytes(free)) + " free");
    // The custom flag may have changed with the same texts (a chosen folder that is the system's).
    if (textChanged || noteChanged || m_temporaryFolderCustom != TemporaryFolderIsCustom()) {
        m_temporaryFolderCustom = TemporaryFolderIsCustom();
        emit TemporaryFolderChanged();
    }
}

void MainViewModel::SetTemporaryFolder(const QString& folder) {
    const std::string chosen = folder.toStdString();
    // The folder is tried before it is stored, so a refused one leaves the former setting in place
    // and only shows the reason.
    if (const auto refused = TemporaryFolder::Apply(chosen)) {
        SetStatus(Utf8(*refused), true);
        return;
    }
    m_settings.Settings().TemporaryFolder = chosen;
    m_settings.Request();
    RefreshTemporaryFolder();
}

int MainViewModel::StarRemovalIndex() const {
    return ChoiceOf(m_settings.Settings().StarRemoval);
}

void MainViewModel::SetStarRemovalIndex(int index) {
    // Positions outside the list are ignored, as is the one already in force.
    if (index < 0 || index >= static_cast<int>(ToolChoiceTexts.size()) || index == StarRemovalIndex()) {
        return;
    }
    m_settings.Settings().StarRemoval = TextOf(index);
    m_settings.Request();
    emit ToolChoicesChanged();
}

int MainViewModel::NoiseReductionIndex() const {
    return ChoiceOf(m_settings.Settings().NoiseReduction);
}

void MainViewModel::SetNoiseReductionIndex(int index) {
    if (index < 0 || index >= static_cast<int>(ToolChoiceTexts.size()) || index == NoiseReductionIndex()) {
        return;
    }
    m_settings.Settings().NoiseReduction = TextOf(index);
    m_settings.Request();
    emit ToolChoicesChanged();
}

// The order must follow ToolChoiceTexts, since only the position links a label to its stored text.
// Position 2 is saved as "starnetastro" both here and in NoiseReductionChoices, though the two
// lists name different programs.
QStringList MainViewModel::StarRemovalChoices() {
    return {"Automatic", "StarXTerminator (RC-Astro)", "StarNet2"};
}

QStringList MainViewModel::NoiseReductionChoices() {
    return {"Automatic", "NoiseXTerminator (RC-Astro)", "DeepSNR"};
}

// Position 0 and any position outside the table give "auto".
std::string MainViewModel::TextOf(int choice) {
    return choice > 0 && choice < static_cast<int>(ToolChoiceTexts.size()) ? ToolChoiceTexts[choice] : "auto";
}

// The reverse of TextOf. A text that is not in the table, such as an empty one, is shown as
// position 0, the automatic choice.
int MainViewModel::ChoiceOf(const std::string& text) {
    for (std::size_t i = 0; i < ToolChoiceTexts.size(); ++i) {
        if (text == ToolChoiceTexts[i]) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

} // namespace halvorn::app
