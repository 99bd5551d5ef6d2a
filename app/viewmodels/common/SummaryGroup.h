#pragma once

#include "common/NumberCulture.h"
#include "viewmodels/common/SummaryPick.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace halvorn::app {

class FrameRow;

// What the summary moves out: the unusable frames only, or every rejected frame (unusable and weaker).
enum class MovePolicy { UnusableOnly = 0, AllRejected = 1 };

// One line of the summary: the light frames of one target and filter split into kept, weaker (rejected but
// usable) and unusable frames, with their exposure hours and file bytes. Built by StorageSummary and never
// changed after; it points at rows, not copies. Texts use the culture it was built with.
class SummaryGroup {
    Q_GADGET
    Q_PROPERTY(QString Label READ Label CONSTANT)
    Q_PROPERTY(int Frames READ Frames CONSTANT)
    Q_PROPERTY(QString Integration READ Integration CONSTANT)
    Q_PROPERTY(QString Freed READ Freed CONSTANT)
    Q_PROPERTY(bool NeedsLook READ MovesMost CONSTANT)
    Q_PROPERTY(bool IsQuiet READ IsQuiet CONSTANT)
    Q_PROPERTY(int MoveCount READ MoveCount CONSTANT)
    Q_PROPERTY(QString MoveLabel READ MoveLabel CONSTANT)
    Q_PROPERTY(QString AdviceTip READ AdviceTip CONSTANT)
    Q_PROPERTY(bool HasAdvice READ HasAdvice CONSTANT)
    Q_PROPERTY(double KeptShare READ KeptShareValue CONSTANT)
    // The picks' captions and whether they hold frames, for the row's links.
    Q_PROPERTY(QString KeptText READ KeptText CONSTANT)
    Q_PROPERTY(bool HasKept READ HasKept CONSTANT)
    Q_PROPERTY(QString WeakerText READ WeakerText CONSTANT)
    Q_PROPERTY(bool HasWeaker READ HasWeaker CONSTANT)
    Q_PROPERTY(QString UnusableText READ UnusableText CONSTANT)
    Q_PROPERTY(bool HasUnusable READ HasUnusable CONSTANT)
    Q_PROPERTY(QString AllTitle READ AllTitle CONSTANT)

public:
    SummaryGroup() = default;
    SummaryGroup(QString target, QString filter, MovePolicy policy, NumberCulture culture);

    // Files the row as unusable, weaker or kept and adds its hours and bytes.
    void Add(FrameRow* row);

    const QString& Target() const { return m_target; }
    const QString& Filter() const { return m_filter; }
    MovePolicy Policy() const { return m_policy; }
    const std::vector<FrameRow*>& KeptFrames() const { return m_kept; }
    const std::vector<FrameRow*>& WeakerFrames() const { return m_weaker; }
    const std::vector<FrameRow*>& UnusableFrames() const { return m_unusable; }
    double TotalHours() const { return m_totalHours; }
    double KeptHours() const { return m_keptHours; }
    double WeakerHours() const { return m_weakerHours; }
    double UnusableHours() const { return m_unusableHours; }
    std::int64_t WeakerBytes() const { return m_weakerBytes; }
    std::int64_t UnusableBytes() const { return m_unusableBytes; }
    std::int64_t TotalBytes() const { return m_totalBytes; }

    int Frames() const { return static_cast<int>(m_kept.size() + m_weaker.size() + m_unusable.size()); }
    SummaryPick Kept() const { return {this, "kept", m_kept}; }
    SummaryPick Weaker() const { return {this, "weaker", m_weaker}; }
    SummaryPick Unusable() const { return {this, "unusable", m_unusable}; }
    SummaryPick All() const;
    QString KeptText() const { return Kept().Text(); }
    bool HasKept() const { return !m_kept.empty(); }
    QString WeakerText() const { return Weaker().Text(); }
    bool HasWeaker() const { return !m_weaker.empty(); }
    QString UnusableText() const { return Unusable().Text(); }
    bool HasUnusable() const { return !m_unusable.empty(); }
    QString AllTitle() const { return All().Title(); }
    // The target, and " · " and the filter when there is one.
    QString Label() const;
    // "30 min kept of 50 min".
    QString Integration() const;
    std::optional<double> KeptShare() const;
    double KeptShareValue() const { return KeptShare().value_or(0); }
    // The unusable frames, then the weaker ones when every rejected frame moves.
    std::vector<FrameRow*> ToMove() const;
    int MoveCount() const;
    double MoveHours() const;
    std::int64_t FreedBytes() const;
    QString Freed() const;
    // More than half of the group's time would move: worth a look before moving.
    bool MovesMost() const;
    bool IsQuiet() const { return MoveCount() == 0; }
    QString MoveLabel() const;
    // Empty when nothing moves.
    QString AdviceTip() const;
    bool HasAdvice() const { return MoveCount() > 0; }

private:
    QString m_target;
    QString m_filter;
    MovePolicy m_policy = MovePolicy::UnusableOnly;
    NumberCulture m_culture;
    std::vector<FrameRow*> m_kept;
    std::vector<FrameRow*> m_weaker;
    std::vector<FrameRow*> m_unusable;
    double m_totalHours = 0;
    double m_keptHours = 0;
    double m_weakerHours = 0;
    double m_unusableHours = 0;
    std::int64_t m_weakerBytes = 0;
    std::int64_t m_unusableBytes = 0;
    std::int64_t m_totalBytes = 0;
};

} // namespace halvorn::app
