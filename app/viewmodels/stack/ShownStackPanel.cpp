/*
 * Holds the picture that stands in for the selected frame and derives every label and colour from
 * it. Whether the picture is null is the one test for "a stack is shown", so leaving a stack means
 * emptying it. Each change of state ends in ShownChanged, on which the QML properties rely to be
 * read again. Key, caption and set may outlive the picture, so the getters for title, badge, tag
 * and detail check it first.
 */
#include "viewmodels/stack/ShownStackPanel.h"

#include "colour/ColourPalette.h"
#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace halvorn::app {
namespace {

constexpr QChar LeftOutMark(0x1f);
// Out of 255, so about 15 percent opaque.
constexpr int SoftAlpha = 38;
// Indexed by frame set, in the same order as UpperNames; a change to one needs the same change to
// the other.
constexpr std::array<QRgb, 4> SetColours{0x3FB950, 0xE3B341, 0xF85149, 0x4C8DFF};
constexpr QRgb Neutral = 0xA9B4C0;
// A colour picture and a difference are tinted with the palette's blue, the chosen frames' colour.
constexpr int ColourSet = 3;
constexpr std::array<const char*, 4> UpperNames{"GOOD FRAMES", "ALL FRAMES", "REJECTED ONLY", "CHOSEN FRAMES"};

} // namespace

ShownStackPanel::ShownStackPanel(Needs needs, QObject* parent) : QObject(parent), m_needs(std::move(needs)) {}

void ShownStackPanel::DisplayStack(QImage picture, std::optional<PlateSolution> solution, const QString& caption,
                                   int set, SessionGroup* nightsSession, const QString& key, int frames) {
    m_key = key;
    // The caption carries two things: the detail line, then after the mark one line for each frame
    // left out. "A", the mark and "b\nc" give the detail "A" and the list b, c. Without a mark the
    // list is emptied, so nothing of the previous stack remains.
    const qsizetype mark = caption.indexOf(LeftOutMark);
    m_notUsed = mark < 0 ? QStringList() : caption.mid(mark + 1).split('\n', Qt::SkipEmptyParts);
    m_caption = mark < 0 ? caption : caption.left(mark);
    m_picture = std::move(picture);
    m_solution = solution && solution->HasWcs() ? solution : std::nullopt;
    m_set = set;
    m_frames = frames;
    m_nights = nightsSession;
    // Without this a stack shown after a colour picture would still be titled and tinted as one.
    m_colour.reset();
    m_hasStack = true;
    emit ShownChanged();
}

// Replaces the same state as DisplayStack, but takes the caption whole and has no left-out frames
// and no all-nights session.
void ShownStackPanel::DisplayColour(QImage picture, std::optional<PlateSolution> solution, const QString& caption,
                                    const QString& key, ColourFacts facts) {
    m_key = key;
    m_notUsed.clear();
    m_caption = caption;
    m_picture = std::move(picture);
    m_solution = solution && solution->HasWcs() ? solution : std::nullopt;
    m_set = 0;
    m_frames = facts.Frames;
    // Dropped so that ShownStackSession falls back to the selected row's session.
    m_nights = nullptr;
    m_colour = std::move(facts);
    m_hasStack = true;
    emit ShownChanged();
}

// A solution may arrive after another stack has come on screen; the key check keeps it off the
// wrong picture. Without WCS it is ignored and the present one stays.
void ShownStackPanel::SetShownSolution(const QString& key, const PlateSolution& solution) {
    if (StackShown() && key == m_key && solution.HasWcs()) {
        m_solution = solution;
        emit ShownChanged();
    }
}

void ShownStackPanel::SetHasStack(bool on) {
    if (m_hasStack != on) {
        m_hasStack = on;
        emit ShownChanged();
    }
}

// A standalone stack takes the other way out. Otherwise the picture goes but m_hasStack stays set,
// which is what lets CanReturnToStack offer the way back.
void ShownStackPanel::ShowFrame() {
    if (m_standalone) {
        CloseStandaloneStack();
        return;
    }
    if (!StackShown()) {
        return;
    }
    m_picture = {};
    m_solution.reset();
    m_nights = nullptr;
    m_colour.reset();
    // The state is cleared and announced before the callback runs, so the callback already finds
    // StackShown false.
    emit ShownChanged();
    m_needs.ShowSelectedFrame();
}

// Sets only the mode, not the picture; DisplayStack or DisplayColour supplies that and leaves the
// mode as it is.
void ShownStackPanel::BeginStandalone() {
    if (!m_standalone) {
        m_standalone = true;
        emit ShownChanged();
    }
}

void ShownStackPanel::CloseStandaloneStack() {
    if (!m_standalone) {
        return;
    }
    // The mode is left before any signal goes out, so a listener that calls back in here returns
    // at once.
    m_standalone = false;
    m_picture = {};
    m_solution.reset();
    m_nights = nullptr;
    m_key.clear();
    m_colour.reset();
    // The stack belonged to no scanned session: there is no stack to go back to from a frame.
    m_hasStack = false;
    emit ShownChanged();
    emit StandaloneClosed();
    m_needs.ShowSelectedFrame();
}

QString ShownStackPanel::BackFromStackText() const {
    return m_standalone ? QStringLiteral("Back to start") : QStringLiteral("Back to frame");
}

QString ShownStackPanel::BackFromStackTip() const {
    return m_standalone ? QStringLiteral("Close this stack and return to the start screen")
                        : QStringLiteral("Show the selected frame again");
}

// May return whatever the selection gives, so callers must allow for null, as ShownStackTitle
// does.
SessionGroup* ShownStackPanel::ShownStackSession() const {
    if (StackShown() && m_nights != nullptr) {
        return m_nights;
    }
    return m_needs.State.SelectedSession();
}

// A colour picture is named by target and palette, leaving out a blank target with its separator;
// a plain stack by its session's label.
QString ShownStackPanel::ShownStackTitle() const {
    if (!StackShown()) {
        return {};
    }
    if (m_colour) {
        const QString target = m_colour->Target.trimmed();
        return (target.isEmpty() ? QString() : target + QStringLiteral(" · ")) +
               QString::fromStdString(Palettes::Name(m_colour->Palette)) +
               (m_colour->AllFrames ? QStringLiteral(" · all frames") : QString());
    }
    const SessionGroup* session = ShownStackSession();
    return QStringLiteral("Stack · ") + (session != nullptr ? session->Label() : QString());
}

// A difference outranks a colour picture, since it is shown in place of the stack. A set outside 0
// to 3 is clamped to stay within UpperNames.
QString ShownStackPanel::ShownStackBadge() const {
    if (!StackShown()) {
        return QStringLiteral("STACK");
    }
    if (Difference()) {
        return QStringLiteral("DIFFERENCE");
    }
    if (m_colour) {
        return QStringLiteral("COLOR");
    }
    return QString::fromLatin1(UpperNames[static_cast<std::size_t>(std::clamp(m_set, 0, 3))]);
}

QString ShownStackPanel::ShownStackTag() const {
    if (!StackShown()) {
        return {};
    }
    // The pair is read backwards, as the difference is the second set minus the first: {0, 2} puts
    // the short name of set 2 before the minus sign.
    if (const auto sets = Difference()) {
        return QStringLiteral("DIFFERENCE · ") + StackFrameSets::ShortName(sets->second).toUpper() +
               QStringLiteral(" − ") + StackFrameSets::ShortName(sets->first).toUpper();
    }
    if (m_colour) {
        return QString::fromStdString(Palettes::Code(m_colour->Palette)) +
               QStringLiteral(" · %1 frames").arg(m_frames);
    }
    return ShownStackBadge() + QStringLiteral(" · %1 frame%2").arg(m_frames).arg(m_frames == 1 ? "" : "s");
}

// Unlike the badge, an unknown set is not clamped but gets the neutral colour; ShownStackAccent
// passes -1 to ask for it. Night vision is applied here, so Soft, which builds on this, must not
// map again.
QColor ShownStackPanel::Accent(int set) const {
    if (set < 0 || set >= static_cast<int>(SetColours.size())) {
        return m_needs.Night.Map(QColor(Neutral));
    }
    return m_needs.Night.Map(QColor(SetColours[static_cast<std::size_t>(set)]));
}

QColor ShownStackPanel::Soft(int set) const {
    QColor soft = Accent(set);
    soft.setAlpha(SoftAlpha);
    return soft;
}

QColor ShownStackPanel::ShownStackAccent() const {
    return StackShown() ? Accent(m_colour || Difference() ? ColourSet : m_set) : Accent(-1);
}

QColor ShownStackPanel::ShownStackSoft() const {
    return StackShown() ? Soft(m_colour || Difference() ? ColourSet : m_set) : QColor(Qt::transparent);
}

// The difference is not stored here but asked for through Difference on each read, so announcing
// the change is enough.
void ShownStackPanel::FollowDifference() {
    emit ShownChanged();
}

std::optional<std::pair<int, int>> ShownStackPanel::Difference() const {
    return m_needs.DifferenceSets ? m_needs.DifferenceSets() : std::nullopt;
}

QString ShownStackPanel::StackNotUsedText() const {
    return m_notUsed.size() == 1 ? QStringLiteral("1 frame not used")
                                 : QStringLiteral("%1 frames not used").arg(m_notUsed.size());
}

// One line with the alignment wording is enough to show the advice. The match is on the caption's
// text, so rewording that message where it is written would silence this.
QString ShownStackPanel::StackNotUsedRemedy() const {
    const bool unaligned = std::ranges::any_of(
        m_notUsed, [](const QString& line) { return line.contains(QStringLiteral("could not be aligned")); });
    return unaligned ? QStringLiteral("Frames that could not be aligned share too few stars with this stack's "
                                      "reference frame. To use them, select them in "
                                      "the list with Ctrl or Shift held, right-click one and choose Stack: they get "
                                      "a reference of their own.")
                     : QString();
}

// Throws on an empty list and expects no null sessions. A single session is returned as it is,
// without a new object, so the caller must not assume that the result belongs to `parent`.
SessionGroup* ShownStackPanel::AllNights(std::vector<SessionGroup*> sessions, QObject* parent) {
    if (sessions.empty()) {
        throw std::invalid_argument("All nights of no session.");
    }
    std::ranges::stable_sort(sessions, [](const SessionGroup* a, const SessionGroup* b) {
        return std::pair(a->Night(), a->Key()) < std::pair(b->Night(), b->Key());
    });
    if (sessions.size() == 1) {
        return sessions.front();
    }
    // The joined key starts with "all" and lists the sessions' keys in sorted order, so the same
    // nights give the same key whatever order they came in.
    QStringList keys{QStringLiteral("all")};
    std::vector<FrameRow*> frames;
    for (const SessionGroup* session : sessions) {
        keys.append(session->Key());
        frames.insert(frames.end(), session->Frames().begin(), session->Frames().end());
    }
    auto* joined = new SessionGroup(parent);
    // Target and filter come from the first session after sorting; the sessions are taken to share
    // them, which isn't checked. The frames are the same objects, not copies.
    joined->Fill(keys.join(QChar(0x1f)), sessions.front()->Target(), sessions.front()->Filter(),
                 QStringLiteral("%1 nights").arg(sessions.size()), std::move(frames));
    return joined;
}

} // namespace halvorn::app
