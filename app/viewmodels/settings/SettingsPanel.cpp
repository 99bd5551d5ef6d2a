/*
 * Reads and writes the application's settings for a settings window: stacking switches, temporary
 * folder, sign-in service address, outside programs and tool choices. A setter typically compares
 * with the value in the shared settings object, writes it there, requests a save from the settings
 * saver and then emits the notify signal, so listeners read the new value back through the
 * getters. Construction settles the temporary folder first and then builds the rows for the
 * outside programs. Pruning old stacks and looking for a graphics card run as jobs on the runner,
 * and their results come back to a second callback that updates the panel or reports a failure.
 */
#include "viewmodels/settings/SettingsPanel.h"

#include "services/TemporaryFolder.h"
#include "stacking/gpu/GpuHandOff.h"
#include "stores/StackStore.h"
#include "stores/SyncPaths.h"
#include "sync/SyncSettings.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/stack/StackEntries.h"

#include <array>
#include <filesystem>

namespace halvorn::app {
namespace {

// Only what the window offers: the setter takes any positive count, so a stored number need not be
// one of these.
constexpr int KeptStackChoices[] = {4, 8, 12, 20, 30};
// The stored texts of the tool choices, by position in the choice lists.
constexpr std::array<const char*, 3> ToolChoiceTexts{"auto", "rcastro", "starnetastro"};

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Only the scan database and the program path are moved out of places here; its roots and answer
// time stay intact for the body, which still reads them.
SettingsPanel::SettingsPanel(SettingsSaver& settings, AsyncRunner& runner, StatusReport status, Places places,
                             QObject* parent)
    : QObject(parent), m_settings(settings), m_runner(runner), m_status(std::move(status)), m_commands(*this),
      m_scanDatabase(std::move(places.ScanDatabase)), m_programPath(std::move(places.ProgramPath)),
      m_gpu(places.Gpu) {
    InitTemporaryFolder();
    InitOutsidePrograms(places.ProgramRoots, places.ProgramAnswerTime);
}

void SettingsPanel::InitTemporaryFolder() {
    auto& settings = m_settings.Settings();
    // Apply returns a reason when it refuses a folder and nothing when it accepts. A refused
    // stored path is cleared and the clearing is saved, so the next start does not try it again.
    // An accepted one stays as it is and needs no save.
    if (!settings.TemporaryFolder.empty() && TemporaryFolder::Apply(settings.TemporaryFolder)) {
        settings.TemporaryFolder.clear();
        m_settings.Request();
    }
    // Runs in both cases, because it also fills the folder text and the free-space note for the
    // first time.
    RefreshTemporaryFolder();
}

void SettingsPanel::InitOutsidePrograms(const std::optional<ExternalApps::Roots>& roots,
                                        std::chrono::milliseconds answerTime) {
    // Copies the roots, since the reference points into a constructor argument that is gone once
    // construction ends, while the rows keep this function. Without given roots the environment is
    // read at each call, not once here.
    const StarNetAstroSetting::Places places = [roots] {
        return roots ? *roots : ExternalApps::Roots::FromEnvironment();
    };
    // Captures by reference, which holds only because the helper is used up before this function
    // returns.
    const auto row = [&](StarNetAstroSetting::Program program) {
        return new StarNetAstroSetting(std::move(program), m_settings, m_runner, places, answerTime, this);
    };
    m_rcAstro = row({.Name = "RC-Astro",
                     .FileName = "rc-astro",
                     .MissingNote = "Sharpen, noise reduction and star removal in the editor and the workflows need "
                                    "RC-Astro's command-line program (its CLI, from https://www.rc-astro.com).",
                     .Path = &AppSettings::RcAstroPath,
                     .DialogTitle = "Choose RC-Astro's command-line program (rc-astro)",
                     .Ask = StarNetAstroSetting::Question::Tools});
    m_graXpert = row({.Name = "GraXpert",
                      .FileName = "GraXpert",
                      .MissingNote = "Optional: Veldrin removes gradients on its own. For GraXpert's AI model, "
                                     "download it (https://www.graxpert.com) and choose its program here if it is not "
                                     "found by itself.",
                      .Path = &AppSettings::GraXpertPath,
                      .Ask = StarNetAstroSetting::Question::Version});
    const QString freeNote = "Free, from https://www.starnetastro.com. Unpack it in your bin or Applications folder, "
                             "or choose it here.";
    // This row and the next name a task and leave Ask at its default, unlike the two above.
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
    // These two rows have their text, custom flag and note mirrored as properties of the panel, so
    // their changes must be passed on as the panel's own signals. The other two are exposed only
    // as row objects and need no forwarding.
    connect(m_rcAstro, &StarNetAstroSetting::Changed, this, &SettingsPanel::RcAstroChanged);
    connect(m_graXpert, &StarNetAstroSetting::Changed, this, &SettingsPanel::GraXpertChanged);
}

// Takes a pointer to the settings member, so one function serves all the plain on/off settings.
// Writing the value already stored neither saves nor signals.
void SettingsPanel::StoreSwitch(bool AppSettings::*setting, bool on) {
    if (Assign(m_settings.Settings().*setting, on)) {
        m_settings.Request();
        emit SettingSwitchesChanged();
    }
}

bool SettingsPanel::StackRejectOutliers() const {
    return m_settings.Settings().RejectOutliers;
}

void SettingsPanel::SetStackRejectOutliers(bool on) {
    StoreSwitch(&AppSettings::RejectOutliers, on);
}

bool SettingsPanel::StackKeep() const {
    return m_settings.Settings().KeepStacks;
}

void SettingsPanel::SetStackKeep(bool on) {
    StoreSwitch(&AppSettings::KeepStacks, on);
}

QString SettingsPanel::StackKeepText() const {
    // No stack is current until stacking comes to the main view, so a kept stack's folder is the frames' own.
    return StackKeep() ? "Saved as FITS in a Stacks folder next to the frames."
                       : "Off: kept temporarily (newest few, up to a month).";
}

int SettingsPanel::KeptRecentStacks() const {
    return m_settings.Settings().KeptRecentStacks;
}

// A count that is zero, negative or already stored returns at once, so choosing the same number
// again does not start another pruning.
void SettingsPanel::SetKeptRecentStacks(int count) {
    if (count <= 0 || !Assign(m_settings.Settings().KeptRecentStacks, count)) {
        return;
    }
    // Saved and announced before the database is checked, so the number is kept even when there is
    // nothing to prune.
    m_settings.Request();
    emit SettingSwitchesChanged();
    if (!m_scanDatabase) {
        return; // no scan database, no stack store
    }
    // The job gets its own copies of the database path and the count, so it reads no panel state
    // while it runs. Its true result carries no meaning; only a failure is reported.
    m_runner.Start<bool>(
        [database = *m_scanDatabase, count](std::stop_token) {
            StackStore(database, SyncPaths::LocalDirectory() / "stacks")
                .PruneTemporary(count, StackEntries::TemporaryMaxAgeDays);
            return true;
        },
        [this](Outcome<bool> pruned) {
            if (pruned.IsFailed()) {
                m_status("Could not drop the older temporary stacks: " + Utf8(pruned.Error()), true);
            }
        });
}

QVariantList SettingsPanel::KeptRecentStackChoices() {
    QVariantList choices;
    for (const int count : KeptStackChoices) {
        choices.push_back(count);
    }
    return choices;
}

bool SettingsPanel::StackFullResolution() const {
    return m_settings.Settings().FullResolutionColour;
}

void SettingsPanel::SetStackFullResolution(bool on) {
    StoreSwitch(&AppSettings::FullResolutionColour, on);
}

bool SettingsPanel::StackBuildUp() const {
    return m_settings.Settings().ShowBuildUp;
}

void SettingsPanel::SetStackBuildUp(bool on) {
    StoreSwitch(&AppSettings::ShowBuildUp, on);
}

// Without a found card this is false whatever is stored, and the stored choice is left untouched.
// With a card, an unset choice counts as on.
bool SettingsPanel::StackUseGpu() const {
    return HasGpuAccelerator() && m_settings.Settings().UseGpu.value_or(true);
}

void SettingsPanel::SetStackUseGpu(bool on) {
    auto& stored = m_settings.Settings().UseGpu;
    // Compares with the optional itself, not with what the getter shows. An unset optional equals
    // neither true nor false, so switching on while unset still stores an explicit true, although
    // the getter may have shown true already.
    if (stored == on) {
        return;
    }
    stored = on;
    m_settings.Request();
    emit SettingSwitchesChanged();
}

QString SettingsPanel::StackGpuLabel() const {
    // A card can be found without giving its name; the name is then an empty string and the plain
    // label is used.
    return m_gpuName && !m_gpuName->empty() ? "Use the GPU (" + Utf8(*m_gpuName) + ")" : "Use the GPU";
}

void SettingsPanel::ProbeGpuAccelerator() {
    if (m_gpuProbed) {
        return;
    }
    // Set before the job starts, so a second call while the first is still looking does nothing.
    // It is not reset later, so a probe that fails or finds no card is not repeated by this panel.
    m_gpuProbed = true;
    if (m_gpu == nullptr) {
        return;
    }
    m_runner.Start<std::optional<std::string>>(
        [gpu = m_gpu](std::stop_token) -> std::optional<std::string> {
            // Two different answers: no value means there is no hardware card, while an empty
            // string means there is one with no known name. Merging them would hide the switch for
            // a nameless card.
            if (!gpu->HasHardwareGpu()) {
                return std::nullopt;
            }
            return gpu->GpuDeviceName().value_or(std::string());
        },
        [this](Outcome<std::optional<std::string>> found) {
            // Checks both layers: the job succeeded, and it found a card. Otherwise the name stays
            // unset, the switch stays hidden and no status message appears.
            if (found.HasValue() && found.Value()) {
                m_gpuName = found.Value();
                emit SettingSwitchesChanged();
            }
        });
}

bool SettingsPanel::LoadStoredScansAtStart() const {
    return m_settings.Settings().LoadStoredScansAtStart;
}

void SettingsPanel::SetLoadStoredScansAtStart(bool on) {
    StoreSwitch(&AppSettings::LoadStoredScansAtStart, on);
}

bool SettingsPanel::TemporaryFolderIsCustom() const {
    return !m_settings.Settings().TemporaryFolder.empty();
}

void SettingsPanel::RefreshTemporaryFolder() {
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    // Drops trailing slashes but keeps a lone root: "/tmp//" becomes "/tmp", and "/" stays "/".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    // -1 stands for unknown free space and leaves the note empty; 0 is a real answer and is shown.
    const std::int64_t free = error ? -1 : TemporaryFolder::FreeBytes(folder);
    const bool textChanged =
        Assign(m_temporaryFolderText, Utf8(folder) + (TemporaryFolderIsCustom() ? "" : " (the system's)"));
    // Both texts are assigned in statements of their own. Inside one || expression, a changed
    // folder text would skip the assignment of the note and leave it stale.
    const bool noteChanged =
        Assign(m_temporaryFolderNote, free < 0 ? QString() : Utf8(TemporaryFolder::Gigabytes(free)) + " free");
    // The custom flag may have changed with the same texts (a chosen folder that is the system's).
    if (textChanged || noteChanged || m_temporaryFolderCustom != TemporaryFolderIsCustom()) {
        m_temporaryFolderCustom = TemporaryFolderIsCustom();
        emit TemporaryFolderChanged();
    }
}

void SettingsPanel::SetTemporaryFolder(const QString& folder) {
    const std::string chosen = folder.toStdString();
    // Applied before it is stored, so a refused folder changes neither the settings nor the shown
    // text. An empty choice takes the same path and then reads as not custom.
    if (const auto refused = TemporaryFolder::Apply(chosen)) {
        m_status(Utf8(*refused), true);
        return;
    }
    m_settings.Settings().TemporaryFolder = chosen;
    m_settings.Request();
    RefreshTemporaryFolder();
}

QString SettingsPanel::ServiceAddress() const {
    return Utf8(m_settings.Settings().ServiceAddress);
}

void SettingsPanel::SetServiceAddress(const QString& address) {
    const std::string chosen = address.trimmed().toStdString();
    // Blank text skips the address check, because it means going back to the default and is stored
    // as an empty string.
    if (!chosen.empty()) {
        if (const auto refused = SyncSettings::AddressRefusal(chosen)) {
            m_serviceAddressNote = QStringLiteral("Not kept: ") + Utf8(*refused);
            emit ServiceAddressChanged();
            return;
        }
    }
    // Must be worked out before the assignment below, which would make both sides equal.
    const bool changed = chosen != m_settings.Settings().ServiceAddress;
    m_settings.Settings().ServiceAddress = chosen;
    m_settings.Request();
    m_serviceAddressNote = changed ? QStringLiteral("Used from the next start.") : QString();
    // Emitted even when the address is the same, because the note may have changed: entering the
    // stored address again after a refusal clears the "Not kept" note.
    emit ServiceAddressChanged();
}

int SettingsPanel::StarRemovalIndex() const {
    return ChoiceOf(m_settings.Settings().StarRemoval);
}

void SettingsPanel::SetStarRemovalIndex(int index) {
    // Positions 0 to 2 are accepted. The comparison uses the position read back from the stored
    // text, so an unknown stored text counts as 0.
    if (index < 0 || index >= static_cast<int>(ToolChoiceTexts.size()) || index == StarRemovalIndex()) {
        return;
    }
    m_settings.Settings().StarRemoval = TextOf(index);
    m_settings.Request();
    emit ToolChoicesChanged();
}

int SettingsPanel::NoiseReductionIndex() const {
    return ChoiceOf(m_settings.Settings().NoiseReduction);
}

void SettingsPanel::SetNoiseReductionIndex(int index) {
    if (index < 0 || index >= static_cast<int>(ToolChoiceTexts.size()) || index == NoiseReductionIndex()) {
        return;
    }
    m_settings.Settings().NoiseReduction = TextOf(index);
    m_settings.Request();
    emit ToolChoicesChanged();
}

// The order must match the stored texts: position 2 is saved as "starnetastro" and means StarNet2
// here, but DeepSNR in the noise reduction list.
QStringList SettingsPanel::StarRemovalChoices() {
    return {"Automatic", "StarXTerminator (RC-Astro)", "StarNet2"};
}

QStringList SettingsPanel::NoiseReductionChoices() {
    return {"Automatic", "NoiseXTerminator (RC-Astro)", "DeepSNR"};
}

// The range is checked before the array is indexed, so -1 and 3 both give "auto", as does 0, while
// 1 gives "rcastro".
std::string SettingsPanel::TextOf(int choice) {
    return choice > 0 && choice < static_cast<int>(ToolChoiceTexts.size()) ? ToolChoiceTexts[choice] : "auto";
}

int SettingsPanel::ChoiceOf(const std::string& text) {
    for (std::size_t i = 0; i < ToolChoiceTexts.size(); ++i) {
        if (text == ToolChoiceTexts[i]) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

} // namespace halvorn::app
