/*
 * Collects the frames of one target and filter into three lists with running hours and bytes, and
 * derives the texts and move figures of its summary line from them. Add has to be called for every
 * row before anything is read, since nothing is cached. The policy does not affect how rows are
 * filed, only whether the weaker list counts as moving.
 */
#include "viewmodels/common/SummaryGroup.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/StorageSummary.h"

namespace halvorn::app {

namespace {

constexpr const char* BadVerdict = "bad";
constexpr double SecondsPerHour = 3600;
// A group whose moves take more than this share of its time gets a "look first".
constexpr double MostShare = 0.5;

} // namespace

SummaryGroup::SummaryGroup(QString target, QString filter, MovePolicy policy, NumberCulture culture)
    : m_target(std::move(target)), m_filter(std::move(filter)), m_policy(policy), m_culture(std::move(culture)) {}

void SummaryGroup::Add(FrameRow* row) {
    const double hours = StorageSummary::Seconds(*row) / SecondsPerHour;
    const std::int64_t bytes = row->Result().FileSize;
    // Total and kept hours grow by the same additions in the same order, so when every frame is
    // kept they are exactly equal and KeptOf shows no "<".
    m_totalHours += hours;
    m_totalBytes += bytes;
    // Tested first because an unusable frame can also carry the "bad" verdict; each row lands in
    // one list only. Any verdict other than "bad" counts as kept here.
    if (StorageSummary::IsUnusable(*row)) {
        m_unusable.push_back(row);
        m_unusableHours += hours;
        m_unusableBytes += bytes;
    } else if (row->Result().Verdict == BadVerdict) {
        m_weaker.push_back(row);
        m_weakerHours += hours;
        m_weakerBytes += bytes;
    } else {
        m_kept.push_back(row);
        m_keptHours += hours;
    }
}

// The pick points back at this group, so it must not outlive it or be used after the group is
// moved.
SummaryPick SummaryGroup::All() const {
    std::vector<FrameRow*> frames = m_kept;
    frames.insert(frames.end(), m_weaker.begin(), m_weaker.end());
    frames.insert(frames.end(), m_unusable.begin(), m_unusable.end());
    return {this, QString(), std::move(frames)};
}

QString SummaryGroup::Label() const {
    return m_filter.isEmpty() ? m_target : m_target + " · " + m_filter;
}

QString SummaryGroup::Integration() const {
    return StorageSummary::KeptOf(m_keptHours, m_totalHours, m_culture);
}

std::optional<double> SummaryGroup::KeptShare() const {
    // Without any exposure time there is no share to give; KeptShareValue turns this into 0.
    if (!(m_totalHours > 0)) {
        return std::nullopt;
    }
    return m_keptHours / m_totalHours;
}

// MoveCount, MoveHours and FreedBytes repeat this policy choice and must change together with it.
std::vector<FrameRow*> SummaryGroup::ToMove() const {
    std::vector<FrameRow*> frames = m_unusable;
    if (m_policy == MovePolicy::AllRejected) {
        frames.insert(frames.end(), m_weaker.begin(), m_weaker.end());
    }
    return frames;
}

int SummaryGroup::MoveCount() const {
    return static_cast<int>(m_unusable.size() + (m_policy == MovePolicy::AllRejected ? m_weaker.size() : 0));
}

double SummaryGroup::MoveHours() const {
    return m_unusableHours + (m_policy == MovePolicy::AllRejected ? m_weakerHours : 0);
}

std::int64_t SummaryGroup::FreedBytes() const {
    return m_unusableBytes + (m_policy == MovePolicy::AllRejected ? m_weakerBytes : 0);
}

QString SummaryGroup::Freed() const {
    return FreedBytes() < 1 ? QString() : StorageSummary::Size(FreedBytes(), m_culture);
}

bool SummaryGroup::MovesMost() const {
    // Exactly half is not enough: 1 of 2 hours gives false, 1.5 of 2 gives true. A true result
    // also means the total is above 0, which AdviceTip relies on when it divides.
    return m_totalHours > 0 && MoveHours() > MostShare * m_totalHours;
}

QString SummaryGroup::MoveLabel() const {
    const int count = MoveCount();
    if (count == 0) {
        return {};
    }
    return "Move " + QString::number(count) + (MovesMost() ? " · look first…" : "…");
}

QString SummaryGroup::AdviceTip() const {
    if (MoveCount() == 0) {
        return {};
    }
    if (MovesMost()) {
        return "That is " + QString::fromStdString(m_culture.Format(MoveHours() / m_totalHours, "P0")) +
               " of this target's time: worth a look at them before moving - a setting or an unusual target can "
               "be the cause, not the sky.";
    }
    if (m_policy == MovePolicy::AllRejected || m_weaker.empty()) {
        return "Moves these frames only. " + StorageSummary::Hours(m_keptHours, m_culture) + " of good frames stay.";
    }
    // Reached only when weaker frames exist and the policy leaves them in place.
    return "The unusable frames only hurt a stack. The " + QString::number(m_weaker.size()) +
           " weaker stay, as chosen above.";
}

} // namespace halvorn::app
