/*
 * Turns scan results into notice texts, each in a long and a brief form, and runs the hint shown
 * after a scan. Each Update method rebuilds its texts from the rows or copies it is given, and an
 * empty text hides the notice whatever its dismissed flag says. The three dismissals differ in how
 * long they last: until the next copies update, while check gaps remain, or across runs through
 * the settings. The hint's visibility and the pulse are set together by SetNextSteps.
 */
#include "viewmodels/notices/NoticesPanel.h"

#include "viewmodels/common/FolderPaths.h"
#include "viewmodels/common/PropertyRule.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace halvorn::app {
namespace {

constexpr std::size_t ListedCopyGroups = 12;
constexpr double SameSetupRatio = 1.02;
constexpr std::size_t SetupsListedInBrief = 3;

QString Frames(std::size_t count) {
    return QString::number(count) + (count == 1 ? " frame" : " frames");
}

// A folder as the notice shows it: below the first chosen folder that holds it, else whole.
QString ShortFolder(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& chosen) {
    const QString text = QString::fromStdString(folder.string());
    for (const auto& root : chosen) {
        const auto below = FolderPaths::Below(text, QString::fromStdString(root.string()));
        // A root that yields an empty remainder is passed over, so the notice shows a full path
        // and not a blank name.
        if (below && !below->isEmpty()) {
            return *below;
        }
    }
    return text;
}

} // namespace

NoticesPanel::NoticesPanel(SettingsSaver& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_commands(*this) {}

void NoticesPanel::UpdateCopiesNotice(const std::vector<FileCopy>& copies,
                                       const std::vector<std::filesystem::path>& folders) {
    // Each update brings the notice back, even when the same copies were dismissed before.
    m_copiesDismissed = false;
    QString notice;
    QString brief;
    if (!copies.empty()) {
        // Groups by (folder of the copy, folder of the kept file), in the order their first copy came.
        std::vector<std::pair<std::pair<std::filesystem::path, std::filesystem::path>, std::size_t>> groups;
        for (const auto& copy : copies) {
            const auto key = std::make_pair(copy.Copy.parent_path(), copy.Kept.parent_path());
            // The linear search keeps the groups in the order they were met, which the sort below
            // relies on for ties.
            const auto at =
                std::find_if(groups.begin(), groups.end(), [&](const auto& group) { return group.first == key; });
            if (at == groups.end()) {
                groups.emplace_back(key, 1);
            } else {
                ++at->second;
            }
        }
        // Largest groups first, so the cut at ListedCopyGroups drops the smallest; a stable sort
        // leaves equal counts in first-met order.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        QStringList lines;
        // With 14 groups, 12 are listed and the text ends with "…and 2 more folders."
        for (std::size_t i = 0; i < std::min(groups.size(), ListedCopyGroups); ++i) {
            const auto& [key, count] = groups[i];
            lines.push_back("• " + QString::number(count) + " in " + ShortFolder(key.first, folders) +
                            "\n   are also in " + ShortFolder(key.second, folders));
        }
        const QLocale locale;
        const auto total = static_cast<qulonglong>(copies.size());
        notice = locale.toString(total) + (total == 1 ? " frame is" : " frames are") +
                 " on the disk twice: the same file, byte for byte, in two folders. Each frame counts once, so the "
                 "counts, the checks and the stacks are right; the copies are left out:\n\n" +
                 lines.join("\n") +
                 (groups.size() > ListedCopyGroups
                      ? "\n…and " + QString::number(groups.size() - ListedCopyGroups) + " more folders."
                      : QString()) +
                 "\n\nNothing was moved or deleted.";
        brief = locale.toString(total) + (total == 1 ? " duplicate frame" : " duplicate frames") + " left out (" +
                QString::number(groups.size()) + (groups.size() == 1 ? " folder)" : " folders)");
    }
    // With no copies both strings are still empty here, which clears the notice of the scan
    // before.
    Assign(m_copiesNotice, notice);
    Assign(m_copiesBrief, brief);
    emit NoticesChanged();
}

void NoticesPanel::UpdateMixedRigNotice(const std::vector<FrameRow*>& rows) {
    // The set sorts the scales and drops exact repeats; the grouping below needs them in ascending
    // order.
    std::set<double> scales;
    for (const FrameRow* row : rows) {
        const auto& result = row->Result();
        // Rows with an error or without a positive scale say nothing about the optics and are left
        // out.
        if (!result.Error && result.PixelScale && *result.PixelScale > 0) {
            scales.insert(*result.PixelScale);
        }
    }
    std::vector<double> setups;
    for (const double scale : scales) {
        // Each scale is compared with the smallest of its setup, not with its neighbour, so a
        // chain of small steps cannot merge everything: 1.00, 1.015 and 1.03 give two setups,
        // since 1.03 is above 1.00 × 1.02.
        if (setups.empty() || scale > setups.back() * SameSetupRatio) {
            setups.push_back(scale);
        }
    }
    QString notice;
    QString brief;
    if (setups.size() > 1) {
        QStringList listed;
        for (const double scale : setups) {
            listed.push_back(QLocale().toString(scale, 'f', 2) + "″/px");
        }
        // The joined text is also the key of a dismissal. Scales are rounded to two decimals, so a
        // tiny drift that rounds alike keeps the notice dismissed, while another set of setups
        // shows it again.
        m_rigNoticeKey = listed.join(", ");
        m_rigsDismissed = m_rigNoticeKey.toStdString() == m_settings.Settings().DismissedScales;
        const QString count = QString::number(setups.size());
        // Up to three setups are listed in the brief; from four on it gives just their number.
        brief = setups.size() > SetupsListedInBrief
                    ? count + " image scales - compare FWHM within one (Details lists them)"
                    : count + " image scales (" + m_rigNoticeKey + ") - compare FWHM within one";
        notice = "This folder mixes " + count + " optical setups: " + m_rigNoticeKey +
                 ". FWHM in pixels and star counts are not comparable between them. The quality checks compare "
                 "each frame only with its own setup.";
    }
    Assign(m_mixedRigNotice, notice);
    Assign(m_mixedRigBrief, brief);
    emit NoticesChanged();
}

void NoticesPanel::UpdateCheckGapNotice(const std::vector<FrameRow*>& lightRows) {
    std::size_t unchecked = 0;
    std::size_t noGlowCheck = 0;
    std::size_t noStars = 0;
    std::size_t partly = 0;
    for (const FrameRow* row : lightRows) {
        if (row->IsManual()) {
            continue;
        }
        const auto& result = row->Result();
        unchecked += result.SessionUnchecked ? 1 : 0;
        noGlowCheck += result.CloudUnchecked ? 1 : 0;
        noStars += result.Measured && result.NStars == 0 ? 1 : 0;
        // Counted apart from the two sums above because a frame can miss both checks: two frames
        // without session checks and two without the glow check, one of them the same, make three
        // partly checked frames.
        partly += result.SessionUnchecked || result.CloudUnchecked ? 1 : 0;
    }
    QStringList lines;
    if (unchecked > 0) {
        lines.push_back(Frames(unchecked) +
                        " not checked for clouds, bright sky or soft stars - their runs are under 5 frames");
    }
    if (noGlowCheck > 0) {
        lines.push_back(Frames(noGlowCheck) + " not checked for cloud glow - too few on one side of the meridian flip");
    }
    if (noStars > 0) {
        lines.push_back(Frames(noStars) + " with no stars at all (UNKNOWN) - likely overcast");
    }
    // The dismissal is lifted only once no gap is left, so a later update that still finds gaps
    // stays hidden, even if the counts changed.
    if (lines.isEmpty()) {
        m_gapsDismissed = false;
    }
    QStringList brief;
    if (partly > 0) {
        brief.push_back(Frames(partly) + " only partly checked");
    }
    if (noStars > 0) {
        brief.push_back(QString::number(noStars) + " with no stars");
    }
    Assign(m_checkGapNotice,
           lines.isEmpty() ? QString() : lines.join(";\n") + ".\nCheck them by eye and mark with P / X.");
    Assign(m_checkGapBrief, brief.join(" · "));
    emit NoticesChanged();
}

void NoticesPanel::DismissCopiesNotice() {
    m_copiesDismissed = true;
    emit NoticesChanged();
}

void NoticesPanel::DismissGapNotice() {
    m_gapsDismissed = true;
    emit NoticesChanged();
}

// Stores the key that UpdateMixedRigNotice compares against. There is one slot, so dismissing
// another set of scales replaces the earlier one.
void NoticesPanel::DismissRigNotice() {
    m_rigsDismissed = true;
    m_settings.Settings().DismissedScales = m_rigNoticeKey.toStdString();
    m_settings.Request();
    emit NoticesChanged();
}

void NoticesPanel::SetNextSteps(bool visible, bool pulse) {
    const bool changed = Assign(m_nextStepsVisible, visible);
    // Assign stands to the left of || so that the pulse is stored even when the visibility has
    // changed already; swapped, short-circuiting would skip it. Both changes share one signal.
    if (Assign(m_viewsPulse, pulse) || changed) {
        emit NextStepsChanged();
    }
}

void NoticesPanel::OfferNextSteps(const std::vector<FrameRow*>& lightRows, int good, int bad) {
    std::size_t measured = 0;
    for (const FrameRow* row : lightRows) {
        measured += row->Result().Measured ? 1 : 0;
    }
    const QLocale locale;
    // With the switch off or nothing measured, the text keeps its old value.
    const bool offer = m_settings.Settings().ShowNextSteps && measured > 0;
    const bool textChanged =
        offer && Assign(m_nextStepsText, "Scan finished: " + locale.toString(good) + " good, " +
                                             locale.toString(bad) + " rejected.");
    // A hint already on screen stays open when no new one is offered. The pulse depends on
    // measured rows alone, so it runs even with the hint switched off.
    SetNextSteps(offer || m_nextStepsVisible, measured > 0);
    // The text is set before SetNextSteps, so a listener of its signal reads the new one. This
    // signal covers a hint that was visible already and changed only its counts.
    if (textChanged) {
        emit NextStepsChanged();
    }
}

void NoticesPanel::OpenNextStep(const QString& view) {
    // Hides the hint but leaves the pulse as it is, and does so before ViewAsked, so the handlers
    // find the hint closed.
    SetNextSteps(false, m_viewsPulse);
    emit ViewAsked(view);
}

void NoticesPanel::CloseNextSteps() {
    SetNextSteps(false, m_viewsPulse);
}

void NoticesPanel::HideNextStepsForGood() {
    SetNextSteps(false, m_viewsPulse);
    // Goes through the setter, so the choice is saved and a bound switch in the settings follows.
    SetShowNextStepsSetting(false);
}

bool NoticesPanel::ShowNextStepsSetting() const {
    return m_settings.Settings().ShowNextSteps;
}

void NoticesPanel::SetShowNextStepsSetting(bool on) {
    // An unchanged value causes neither a save nor a signal, which also stops a two-way binding
    // from echoing.
    if (m_settings.Settings().ShowNextSteps == on) {
        return;
    }
    m_settings.Settings().ShowNextSteps = on;
    m_settings.Request();
    emit ShowNextStepsSettingChanged();
}

Command* NoticesPanel::OpenNextStepCommand() {
    // The command's parameter is the view key; the other commands here ignore theirs.
    return m_commands.Get("OpenNextStep", [this](const QVariant& view) { OpenNextStep(view.toString()); });
}

Command* NoticesPanel::CloseNextStepsCommand() {
    return m_commands.Get("CloseNextSteps", [this](const QVariant&) { CloseNextSteps(); });
}

Command* NoticesPanel::HideNextStepsForGoodCommand() {
    return m_commands.Get("HideNextStepsForGood", [this](const QVariant&) { HideNextStepsForGood(); });
}

Command* NoticesPanel::DismissCopiesNoticeCommand() {
    return m_commands.Get("DismissCopiesNotice", [this](const QVariant&) { DismissCopiesNotice(); });
}

Command* NoticesPanel::DismissRigNoticeCommand() {
    return m_commands.Get("DismissRigNotice", [this](const QVariant&) { DismissRigNotice(); });
}

Command* NoticesPanel::DismissGapNoticeCommand() {
    return m_commands.Get("DismissGapNotice", [this](const QVariant&) { DismissGapNotice(); });
}

// Shares NoticesChanged with the notices because HasNotices depends on this flag too.
void NoticesPanel::SetStarDbPrompt(bool shown) {
    if (shown == m_starDbPrompt) {
        return;
    }
    m_starDbPrompt = shown;
    emit NoticesChanged();
}

} // namespace halvorn::app
