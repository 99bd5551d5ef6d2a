/*
 * Lets the user save, select and delete named sets of screening thresholds, and keeps the bit
 * flags that say which kinds of problem count for rejection. Saving takes two steps: SaveProfile
 * opens a name prompt, then ConfirmSaveProfile checks the name, stores the thresholds in use and
 * selects the result. Deleting waits for a confirmation callback. The selection is an index into
 * m_profiles, whose last entry is taken to be the custom one, so the index has to be set again
 * after LoadProfiles rebuilds the list. Changed settings are first written into the settings
 * object and then announced with Request.
 */
#include "viewmodels/MainViewModel.h"

#include "viewmodels/PropertyRule.h"

#include <algorithm>

namespace halvorn::app {
namespace {

constexpr const char* BalancedProfile = "Balanced";

QString Quoted(const std::string& name) {
    return "\"" + QString::fromStdString(name) + "\"";
}

} // namespace

// Neither built-in profiles nor the custom entry can be deleted, and having no selection also
// gives false. DeleteProfile and its command both rely on this test.
bool MainViewModel::CanDeleteProfile() const {
    const ScreeningProfile* profile = SelectedProfile();
    return profile != nullptr && !profile->IsBuiltIn && !profile->IsCustom;
}

void MainViewModel::SelectCustomProfile() {
    // The list must hold at least one entry here, because size() is unsigned and 0 - 1 would wrap
    // to a huge index.
    const std::size_t custom = m_profiles.size() - 1;
    if (m_selectedProfile != custom) {
        m_selectedProfile = custom;
        emit SelectedProfileChanged();
    }
}

void MainViewModel::ResetThresholds() {
    SelectProfile(BalancedProfile);
}

void MainViewModel::SaveProfile() {
    const ScreeningProfile* profile = SelectedProfile();
    // A user's own profile has its name filled in, so confirming at once overwrites that profile.
    // Any other selection starts with an empty field.
    const bool own = profile != nullptr && !profile->IsBuiltIn && !profile->IsCustom;
    SetProfileNameInput(own ? QString::fromStdString(profile->Name) : QString());
    SetProfilePrompt(true, {});
}

void MainViewModel::CancelSaveProfile() {
    // Passing the current error back changes only the visibility.
    SetProfilePrompt(false, m_profileNameError);
}

void MainViewModel::SetProfileNameInput(const QString& text) {
    if (Assign(m_profileNameInput, text)) {
        emit ProfilePromptChanged();
    }
}

void MainViewModel::SetProfilePrompt(bool visible, const QString& error) {
    const bool changed = Assign(m_profileNameVisible, visible);
    // Assign comes first in the condition so that the error is stored even when the visibility has
    // already changed. Both changes share a single signal.
    if (Assign(m_profileNameError, error) || changed) {
        emit ProfilePromptChanged();
    }
}

void MainViewModel::ConfirmSaveProfile() {
    const std::string requested = m_profileNameInput.trimmed().toStdString();
    if (requested.empty()) {
        SetProfilePrompt(true, "Give the profile a name.");
        return;
    }
    // An empty result means the name is refused, and the prompt stays open with the reason.
    // Otherwise the returned name, not the typed one, is stored.
    const auto name = ScreeningProfile::SavingName(requested);
    if (!name) {
        SetProfilePrompt(true, Quoted(requested) + " is a built-in profile - choose another name.");
        return;
    }
    auto& saved = m_settings.Settings().Profiles;
    const QString wanted = QString::fromStdString(*name);
    // Names are compared without regard to case, so saving "deep sky" replaces an existing "Deep
    // Sky" instead of adding a near twin.
    std::erase_if(saved, [&](const ScreeningProfile& profile) {
        return QString::fromStdString(profile.Name).compare(wanted, Qt::CaseInsensitive) == 0;
    });
    ScreeningProfile profile;
    // Assigning through the base class copies the thresholds alone and leaves the profile's other
    // fields at their defaults.
    static_cast<ScreeningThresholds&>(profile) = m_thresholds;
    profile.Name = *name;
    saved.push_back(profile);
    m_settings.Request();
    SetProfilePrompt(false, {});
    LoadProfiles();
    // The profile list was rebuilt: the selection points at the custom entry until the new one is selected.
    m_selectedProfile = m_profiles.size() - 1;
    SelectProfile(wanted);
    SetStatus("Saved screening profile " + Quoted(*name) + ".", false);
}

void MainViewModel::DeleteProfile() {
    if (!CanDeleteProfile()) {
        return;
    }
    // The name is copied because the callback rebuilds the list, after which a pointer to the
    // selected profile could no longer be relied on.
    const std::string name = SelectedProfile()->Name;
    m_prompts->RequestConfirm("Delete the profile " + Quoted(name) + "?",
                   "Its thresholds stay in use until you pick another profile.", [this, name] {
                       std::erase_if(m_settings.Settings().Profiles,
                                     [&](const ScreeningProfile& profile) { return profile.Name == name; });
                       m_settings.Request();
                       LoadProfiles();
                       // The thresholds stay as they are: nothing is applied, stored or graded again.
                       m_selectedProfile = 0;
                       // The index was set to 0 first so that this call sees a change and emits
                       // its signal. With five entries and number 3 deleted, the custom entry
                       // moves from 4 to 3, and an old index of 3 would already look right.
                       SelectCustomProfile();
                       SetStatus("Deleted screening profile " + Quoted(name) + ".", false);
                   });
}

bool MainViewModel::RejectsFor(IssueClass issue) const {
    return Overlaps(static_cast<IssueClass>(m_rejectFor), issue);
}

void MainViewModel::SetRejectFor(IssueClass issue, bool on) {
    const int bit = static_cast<int>(issue);
    // Only the one bit is set or cleared: with flags 5 and bit 4, unticking leaves 1. With flags 4
    // and bit 4 it would leave 0, which is refused below.
    const int flags = on ? (m_rejectFor | bit) : (m_rejectFor & ~bit);
    if (flags == 0) {
        // The refused untick springs back.
        emit RejectForChanged();
        SetStatus("At least one kind of problem has to stay ticked.", true);
        return;
    }
    if (flags == m_rejectFor) {
        return;
    }
    // The flags are updated before the signal and before Rejudge, so that listeners and the new
    // verdicts see the new value.
    m_rejectFor = flags;
    emit RejectForChanged();
    m_settings.Settings().RejectFor = static_cast<IssueClass>(flags);
    m_settings.Request();
    Rejudge();
}

void MainViewModel::SetRejectClouds(bool on) {
    SetRejectFor(IssueClass::Clouds, on);
}

void MainViewModel::SetRejectBrightSky(bool on) {
    SetRejectFor(IssueClass::BrightSky, on);
}

void MainViewModel::SetRejectRoundness(bool on) {
    SetRejectFor(IssueClass::Roundness, on);
}

void MainViewModel::SetRejectSoft(bool on) {
    SetRejectFor(IssueClass::Soft, on);
}

QStringList MainViewModel::ProfileNames() const {
    QStringList names;
    for (const auto& profile : m_profiles) {
        names.push_back(QString::fromStdString(profile.Name));
    }
    return names;
}

Command* MainViewModel::ResetThresholdsCommand() {
    return m_commands.Get("ResetThresholds", [this](const QVariant&) { ResetThresholds(); });
}

Command* MainViewModel::SaveProfileCommand() {
    return m_commands.Get("SaveProfile", [this](const QVariant&) { SaveProfile(); });
}

Command* MainViewModel::ConfirmSaveProfileCommand() {
    return m_commands.Get("ConfirmSaveProfile", [this](const QVariant&) { ConfirmSaveProfile(); });
}

Command* MainViewModel::CancelSaveProfileCommand() {
    return m_commands.Get("CancelSaveProfile", [this](const QVariant&) { CancelSaveProfile(); });
}

Command* MainViewModel::DeleteProfileCommand() {
    // The second function ties the command's availability to the selection. DeleteProfile still
    // repeats the test itself.
    return m_commands.Get(
        "DeleteProfile", [this](const QVariant&) { DeleteProfile(); }, [this] { return CanDeleteProfile(); });
}

} // namespace halvorn::app
