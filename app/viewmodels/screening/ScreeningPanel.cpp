/*
 * Keeps the screening thresholds, the profiles they can come from and the kinds of problem that
 * reject a frame, and asks for a re-grade when one of them changes. Picking a profile runs its
 * values through the same setters the controls use, with m_applyingProfile holding back their side
 * effects, and then asks for one re-grade. A threshold changed by hand moves the selection to the
 * custom entry instead and asks at once, or at the end of a slider drag. The selection is an index
 * into m_profiles, so code that rebuilds the list has to set it again.
 */
#include "viewmodels/screening/ScreeningPanel.h"

#include "measure/Elongation.h"
#include "viewmodels/common/PropertyRule.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace halvorn::app {
namespace {

constexpr const char* BalancedProfile = "Balanced";
constexpr int AllRejectClasses = 15;

// For example 0.123456 becomes 1234.56, then 1235, then 0.1235.
double RoundTo4Decimals(double value) {
    return std::nearbyint(value * 1e4) / 1e4;
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// SelectProfileItem finds the profile again by "Name", so that entry has to stay the exact profile
// name and not the label.
QVariantMap ItemOf(const ScreeningProfile& profile) {
    return {{"Name", FromStd(profile.Name)}, {"Label", FromStd(profile.Label())},
            {"Description", FromStd(profile.Description())}};
}

QString Quoted(const std::string& name) {
    return "\"" + QString::fromStdString(name) + "\"";
}

} // namespace

ScreeningPanel::ScreeningPanel(SettingsSaver& settings, StatusReport status, ConfirmRequest confirm, QObject* parent)
    : QObject(parent), m_settings(settings), m_status(std::move(status)), m_confirm(std::move(confirm)),
      m_commands(*this) {
    const AppSettings& stored = settings.Settings();
    // The mask drops bits outside the known classes: a stored 18 (16 + 2) becomes 2. If nothing is
    // left, m_rejectFor keeps its initial value, because an empty set is refused in SetRejectFor
    // too.
    const int rejectBits = static_cast<int>(stored.RejectFor) & AllRejectClasses;
    if (rejectBits != 0) {
        m_rejectFor = rejectBits;
    }
    LoadProfiles();
    // The start profile: the stored name among the listed profiles, else "Balanced" (nothing is saved for it).
    const auto named = [&](const std::string& name) {
        return std::find_if(m_profiles.begin(), m_profiles.end(),
                            [&](const ScreeningProfile& p) { return !p.IsCustom && p.Name == name; });
    };
    // A stored name that is no longer listed, such as that of a deleted profile, ends in the
    // fallback below. The built-ins must contain "Balanced", since the iterator is dereferenced
    // without another check.
    auto start = stored.ProfileName ? named(*stored.ProfileName) : m_profiles.end();
    if (start == m_profiles.end()) {
        start = named(BalancedProfile);
    }
    // Index and thresholds are set directly and not through SelectProfile, so starting up emits no
    // signal, saves nothing and asks for no re-grade.
    m_selectedProfile = static_cast<std::size_t>(start - m_profiles.begin());
    m_thresholds = *start;
}

RuleSettings ScreeningPanel::CurrentSettings() const {
    return m_thresholds.ToRuleSettings(static_cast<IssueClass>(m_rejectFor));
}

// Builds the list as built-ins, then saved profiles by name, then the custom entry. Custom must
// stay last, because SelectCustomProfile and ConfirmSaveProfile take the last index for it.
// m_selectedProfile is not adjusted here; the callers do that.
void ScreeningPanel::LoadProfiles() {
    m_profiles = ScreeningProfile::BuiltIns();
    // A copy, so that sorting for display leaves the order in the settings alone.
    auto saved = m_settings.Settings().Profiles;
    std::sort(saved.begin(), saved.end(), [](const ScreeningProfile& a, const ScreeningProfile& b) {
        return QString::fromStdString(a.Name).toLower().localeAwareCompare(QString::fromStdString(b.Name).toLower()) <
               0;
    });
    m_profiles.insert(m_profiles.end(), saved.begin(), saved.end());
    m_profiles.push_back(ScreeningProfile::Custom());
}

// Expects m_applyingProfile to be set by the caller; otherwise the first setter that finds a
// change would select the custom entry and ask for a re-grade. The setters emit for the values
// that differ, while the two ratios assigned directly have no signal here.
void ScreeningPanel::ApplyProfile(const ScreeningProfile& profile) {
    SetTrailThreshold(profile.Trail);
    SetCloudThreshold(profile.GlowWarning);
    SetMinAltitude(profile.MinAltitude);
    SetDimmerStarsPercent(profile.DimmerStarsPercent);
    m_thresholds.RigSoftRatio = profile.RigSoftRatio;
    m_thresholds.SessionFwhmRatio = profile.SessionFwhmRatio;
    SetHaloRatio(profile.HaloRatio);
    SetMaxFwhm(profile.MaxFwhm);
    SetMaxFwhmInPixels(profile.MaxFwhmInPixels);
}

const ScreeningProfile* ScreeningPanel::SelectedProfile() const {
    return m_selectedProfile < m_profiles.size() ? &m_profiles[m_selectedProfile] : nullptr;
}

QString ScreeningPanel::ProfileName() const {
    const auto* profile = SelectedProfile();
    return profile ? FromStd(profile->Name) : QString();
}

// Assign tells whether the value differed, so setting the same value again neither emits nor
// leaves the selected profile. The property's own signal goes out before the re-grade is asked
// for.
void ScreeningPanel::SetThreshold(double& field, double value, void (ScreeningPanel::*changed)()) {
    if (Assign(field, value)) {
        emit(this->*changed)();
        OnThresholdChanged();
    }
}

void ScreeningPanel::SetTrailThreshold(double value) {
    if (!Assign(m_thresholds.Trail, value)) {
        return;
    }
    emit TrailThresholdChanged();
    // The percent limit is worked out from the same field, so both properties have to be
    // announced.
    emit TrailPercentLimitChanged();
    OnThresholdChanged();
}

double ScreeningPanel::TrailPercentLimit() const {
    return std::nearbyint(Elongation::Percent(m_thresholds.Trail));
}

// The slider shows whole percents while the field holds an ellipticity. If the threshold amounts
// to 12.3 percent the slider shows 12, and a 12 written back differs by 0 and is ignored. Without
// this check the round trip would replace the exact value and push the selection to the custom
// entry.
void ScreeningPanel::SetTrailPercentLimit(double percent) {
    constexpr double SliderStep = 0.5; // a slider that moved less than half a percent has not moved
    if (std::abs(percent - TrailPercentLimit()) < SliderStep) {
        return;
    }
    SetTrailThreshold(RoundTo4Decimals(Elongation::Ellipticity(percent)));
}

void ScreeningPanel::SetCloudThreshold(double value) {
    SetThreshold(m_thresholds.GlowWarning, value, &ScreeningPanel::CloudThresholdChanged);
}

void ScreeningPanel::SetMinAltitude(double value) {
    SetThreshold(m_thresholds.MinAltitude, value, &ScreeningPanel::MinAltitudeChanged);
}

void ScreeningPanel::SetHaloRatio(double value) {
    SetThreshold(m_thresholds.HaloRatio, value, &ScreeningPanel::HaloRatioChanged);
}

void ScreeningPanel::SetDimmerStarsPercent(double value) {
    SetThreshold(m_thresholds.DimmerStarsPercent, value, &ScreeningPanel::DimmerStarsPercentChanged);
}

void ScreeningPanel::SetMaxFwhm(double value) {
    if (!Assign(m_thresholds.MaxFwhm, value)) {
        return;
    }
    emit MaxFwhmChanged();
    emit MaxFwhmTextChanged();
    OnThresholdChanged();
}

// With no limit set, a change of unit is kept and announced but leaves the selected profile and
// the verdicts alone; a limit set later is read in that unit.
void ScreeningPanel::SetMaxFwhmInPixels(bool on) {
    if (!Assign(m_thresholds.MaxFwhmInPixels, on)) {
        return;
    }
    emit MaxFwhmInPixelsChanged();
    emit MaxFwhmTextChanged();
    // The unit matters only while a limit is set.
    if (m_thresholds.MaxFwhm > 0) {
        OnThresholdChanged();
    }
}

QString ScreeningPanel::MaxFwhmText() const {
    // Written as a negation so that NaN counts as off, like zero and negative values.
    if (!(m_thresholds.MaxFwhm > 0)) {
        return "off";
    }
    // One decimal: a limit of 3.5 reads "3.5 px" or "3.5″".
    return QString::number(m_thresholds.MaxFwhm, 'f', 1) + (m_thresholds.MaxFwhmInPixels ? " px" : "″");
}


// Takes the names of this panel's properties, which differ in part from the profile's fields:
// "CloudThreshold" is GlowWarning, and "TrailPercentLimit" is Trail turned into percent. An
// unknown name gives no value.
std::optional<double> ScreeningPanel::DefaultOf(const QString& name) const {
    const auto balanced = std::find_if(m_profiles.begin(), m_profiles.end(), [](const ScreeningProfile& profile) {
        return profile.IsBuiltIn && profile.Name == BalancedProfile;
    });
    const ScreeningProfile base = balanced != m_profiles.end() ? *balanced : ScreeningProfile{};
    if (name == "MaxFwhm") {
        return base.MaxFwhm;
    }
    if (name == "HaloRatio") {
        return base.HaloRatio;
    }
    if (name == "MinAltitude") {
        return base.MinAltitude;
    }
    if (name == "CloudThreshold") {
        return base.GlowWarning;
    }
    if (name == "DimmerStarsPercent") {
        return base.DimmerStarsPercent;
    }
    if (name == "TrailPercentLimit") {
        // Rounded just as TrailPercentLimit does, so the default and the shown value agree when
        // the trail threshold is the same.
        return std::nearbyint(Elongation::Percent(base.Trail));
    }
    return std::nullopt;
}

QVariantList ScreeningPanel::ProfileItems() const {
    QVariantList items;
    for (const auto& profile : m_profiles) {
        items.push_back(ItemOf(profile));
    }
    return items;
}

QVariantMap ScreeningPanel::SelectedProfileItem() const {
    const ScreeningProfile* profile = SelectedProfile();
    return profile ? ItemOf(*profile) : QVariantMap();
}

void ScreeningPanel::SelectProfileItem(const QVariant& profile) {
    const QVariantMap record = profile.toMap();
    // Accepts an entry from ProfileItems or a bare name: a variant holding a plain string converts
    // to an empty map and is then read as text.
    SelectProfile(record.isEmpty() ? profile.toString() : record.value("Name").toString());
}

QString ScreeningPanel::PresetDescription() const {
    const ScreeningProfile* profile = SelectedProfile();
    return profile ? FromStd(profile->Description()) : QString();
}

// Built-ins and the custom entry do not come from the settings, so there would be nothing to
// remove for them.
bool ScreeningPanel::CanDeleteProfile() const {
    const ScreeningProfile* profile = SelectedProfile();
    return profile != nullptr && !profile->IsBuiltIn && !profile->IsCustom;
}

// Changes the selection only: the thresholds stay, and the stored ProfileName still names the last
// profile picked, which is the one the next start looks for.
void ScreeningPanel::SelectCustomProfile() {
    const std::size_t custom = m_profiles.size() - 1;
    if (m_selectedProfile != custom) {
        m_selectedProfile = custom;
        emit SelectedProfileChanged();
    }
}

void ScreeningPanel::ResetThresholds() {
    SelectProfile(BalancedProfile);
}

void ScreeningPanel::SaveProfile() {
    const ScreeningProfile* profile = SelectedProfile();
    const bool own = profile != nullptr && !profile->IsBuiltIn && !profile->IsCustom;
    // One of the user's own profiles offers its name again, so confirming at once overwrites it;
    // from any other entry the field starts empty.
    SetProfileNameInput(own ? QString::fromStdString(profile->Name) : QString());
    SetProfilePrompt(true, {});
}

void ScreeningPanel::CancelSaveProfile() {
    // Passes the present error through, so just the visibility changes; SaveProfile clears the
    // text when the prompt opens again.
    SetProfilePrompt(false, m_profileNameError);
}

void ScreeningPanel::SetProfileNameInput(const QString& text) {
    if (Assign(m_profileNameInput, text)) {
        emit ProfilePromptChanged();
    }
}

void ScreeningPanel::SetProfilePrompt(bool visible, const QString& error) {
    const bool changed = Assign(m_profileNameVisible, visible);
    // The error's Assign stands first in the condition because `||` would skip it whenever the
    // visibility had changed. Both changes share one signal.
    if (Assign(m_profileNameError, error) || changed) {
        emit ProfilePromptChanged();
    }
}

void ScreeningPanel::ConfirmSaveProfile() {
    const std::string requested = m_profileNameInput.trimmed().toStdString();
    if (requested.empty()) {
        SetProfilePrompt(true, "Give the profile a name.");
        return;
    }
    // The returned name is the one used from here on, as it need not equal the typed text; no name
    // means the typed one belongs to a built-in.
    const auto name = ScreeningProfile::SavingName(requested);
    if (!name) {
        SetProfilePrompt(true, Quoted(requested) + " is a built-in profile - choose another name.");
        return;
    }
    auto& saved = m_settings.Settings().Profiles;
    const QString wanted = QString::fromStdString(*name);
    // Case is ignored, so saving "Moon" replaces a saved "moon" instead of listing both.
    std::erase_if(saved, [&](const ScreeningProfile& profile) {
        return QString::fromStdString(profile.Name).compare(wanted, Qt::CaseInsensitive) == 0;
    });
    ScreeningProfile profile;
    // Copies the whole threshold part at once, so the ratios that ApplyProfile assigns directly
    // are saved too.
    static_cast<ScreeningThresholds&>(profile) = m_thresholds;
    profile.Name = *name;
    saved.push_back(profile);
    m_settings.Request();
    SetProfilePrompt(false, {});
    LoadProfiles();
    // The profile list was rebuilt: the selection points at the custom entry until the new one is selected.
    m_selectedProfile = m_profiles.size() - 1;
    // The saved values equal the current thresholds, so the setters find nothing to change. The
    // call is there to move the selection, store the name for the next start and ask for the
    // re-grade.
    SelectProfile(wanted);
    m_status("Saved screening profile " + Quoted(*name) + ".", false);
}

void ScreeningPanel::DeleteProfile() {
    if (!CanDeleteProfile()) {
        return;
    }
    // Copied, because the confirmed action rebuilds m_profiles, which would leave a reference into
    // the list dangling.
    const std::string name = SelectedProfile()->Name;
    m_confirm("Delete the profile " + Quoted(name) + "?",
                   "Its thresholds stay in use until you pick another profile.", [this, name] {
                       std::erase_if(m_settings.Settings().Profiles,
                                     [&](const ScreeningProfile& profile) { return profile.Name == name; });
                       m_settings.Request();
                       LoadProfiles();
                       // The thresholds stay as they are: nothing is applied, stored or graded again.
                       m_selectedProfile = 0;
                       // SelectCustomProfile emits only when the index differs, hence the 0 set
                       // just before. With three built-ins and one saved profile the deleted entry
                       // was index 3, and after the rebuild the custom entry is index 3 as well,
                       // so the old index would have hidden the change.
                       SelectCustomProfile();
                       m_status("Deleted screening profile " + Quoted(name) + ".", false);
                   });
}

bool ScreeningPanel::RejectsFor(IssueClass issue) const {
    return Overlaps(static_cast<IssueClass>(m_rejectFor), issue);
}

void ScreeningPanel::SetRejectFor(IssueClass issue, bool on) {
    const int bit = static_cast<int>(issue);
    // With 5 (4 + 1) ticked, switching 4 off leaves 1; switching 1 off as well would give 0, which
    // is refused below.
    const int flags = on ? (m_rejectFor | bit) : (m_rejectFor & ~bit);
    if (flags == 0) {
        // The refused untick springs back.
        emit RejectForChanged();
        m_status("At least one kind of problem has to stay ticked.", true);
        return;
    }
    if (flags == m_rejectFor) {
        return;
    }
    m_rejectFor = flags;
    emit RejectForChanged();
    m_settings.Settings().RejectFor = static_cast<IssueClass>(flags);
    m_settings.Request();
    // Sent with false, as after picking a profile; a threshold changed by hand sends true. The
    // selected profile stays, since the rejecting classes are not part of a profile.
    emit RegradeAsked(false);
}

void ScreeningPanel::SetRejectClouds(bool on) {
    SetRejectFor(IssueClass::Clouds, on);
}

void ScreeningPanel::SetRejectBrightSky(bool on) {
    SetRejectFor(IssueClass::BrightSky, on);
}

void ScreeningPanel::SetRejectRoundness(bool on) {
    SetRejectFor(IssueClass::Roundness, on);
}

void ScreeningPanel::SetRejectSoft(bool on) {
    SetRejectFor(IssueClass::Soft, on);
}

QStringList ScreeningPanel::ProfileNames() const {
    QStringList names;
    for (const auto& profile : m_profiles) {
        names.push_back(QString::fromStdString(profile.Name));
    }
    return names;
}

Command* ScreeningPanel::ResetThresholdsCommand() {
    return m_commands.Get("ResetThresholds", [this](const QVariant&) { ResetThresholds(); });
}

Command* ScreeningPanel::SaveProfileCommand() {
    return m_commands.Get("SaveProfile", [this](const QVariant&) { SaveProfile(); });
}

Command* ScreeningPanel::ConfirmSaveProfileCommand() {
    return m_commands.Get("ConfirmSaveProfile", [this](const QVariant&) { ConfirmSaveProfile(); });
}

Command* ScreeningPanel::CancelSaveProfileCommand() {
    return m_commands.Get("CancelSaveProfile", [this](const QVariant&) { CancelSaveProfile(); });
}

Command* ScreeningPanel::DeleteProfileCommand() {
    // The last function says when the command is available; DeleteProfile makes the same check
    // itself for direct calls.
    return m_commands.Get(
        "DeleteProfile", [this](const QVariant&) { DeleteProfile(); }, [this] { return CanDeleteProfile(); });
}

// The common end of the threshold setters. The check for a profile being applied has to come
// first, or the profile's own values would deselect it.
void ScreeningPanel::OnThresholdChanged() {
    if (m_applyingProfile) {
        return;
    }
    SelectCustomProfile();
    if (m_thresholdDrag) {
        // The thresholds and the selection follow the drag at once, but the re-grade is just
        // noted: a drag through 12, 13 and 14 percent leads to one re-grade when it ends.
        m_rejudgeAfterDrag = true;
        return;
    }
    emit RegradeAsked(true);
}

void ScreeningPanel::BeginThresholdDrag() {
    m_thresholdDrag = true;
}

void ScreeningPanel::EndThresholdDrag() {
    m_thresholdDrag = false;
    // Reads and clears the note in one step, so a drag that changed nothing asks for nothing, and
    // neither does a second call.
    if (std::exchange(m_rejudgeAfterDrag, false)) {
        emit RegradeAsked(true);
    }
}

void ScreeningPanel::SelectProfile(const QString& name) {
    const auto at = std::find_if(m_profiles.begin(), m_profiles.end(), [&](const ScreeningProfile& profile) {
        return QString::fromStdString(profile.Name) == name;
    });
    // An unknown name is treated as a caller's error and throws before any state has changed.
    if (at == m_profiles.end()) {
        throw std::invalid_argument("There is no screening profile named \"" + name.toStdString() + "\".");
    }
    const auto index = static_cast<std::size_t>(at - m_profiles.begin());
    // Picking the selected profile again saves nothing and asks for no re-grade.
    if (index == m_selectedProfile) {
        return;
    }
    m_selectedProfile = index;
    emit SelectedProfileChanged();
    // The custom entry has no values of its own to apply: the current thresholds stay, its name is
    // not stored, and the verdicts need no update.
    if (at->IsCustom) {
        return;
    }
    // Holds back OnThresholdChanged while the setters run, so several changed values lead to the
    // single re-grade asked for at the end.
    m_applyingProfile = true;
    ApplyProfile(*at);
    m_applyingProfile = false;
    m_settings.Settings().ProfileName = at->Name;
    m_settings.Request();
    emit RegradeAsked(false);
}

void ScreeningPanel::OpenScreening() {
    if (Assign(m_screeningVisible, true)) {
        emit IsScreeningVisibleChanged();
    }
}

void ScreeningPanel::CloseScreening() {
    if (Assign(m_screeningVisible, false)) {
        emit IsScreeningVisibleChanged();
    }
}

Command* ScreeningPanel::OpenScreeningCommand() {
    return m_commands.Get("OpenScreening", [this](const QVariant&) { OpenScreening(); });
}
Command* ScreeningPanel::CloseScreeningCommand() {
    return m_commands.Get("CloseScreening", [this](const QVariant&) { CloseScreening(); });
}

} // namespace halvorn::app
