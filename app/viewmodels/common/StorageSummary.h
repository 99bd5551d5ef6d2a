#pragma once

#include "common/NumberCulture.h"
#include "viewmodels/common/SummaryGroup.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace halvorn::app {

class FrameRow;

// The Summary view: the graded light frames grouped by target and filter, what they cost on disk, and what
// moving the unusable (or every rejected) frame out would free. Rebuilt from the rows whenever it is shown or
// the verdicts change, never edited.
class StorageSummary {
public:
    // The rows' light frames without an error, grouped by target (the row's target name, else OBJECT, else
    // "(no target)") and filter, the groups ordered by target (ignoring case), filter rank and filter.
    static StorageSummary Build(const std::vector<FrameRow*>& rows, MovePolicy policy, const NumberCulture& culture);

    // A frame the user rejected is unusable, a good frame never is, any other one when its record says so.
    static bool IsUnusable(const FrameRow& row);
    // The exposure in seconds, 0 when its text is no positive number.
    static double Seconds(const FrameRow& row);
    // L, R, G, B, H/HA, O/OIII, S/SII first, in that order; anything else after them.
    static int FilterOrder(const QString& filter);
    // "0 min", "30 min", "1.0 h".
    static QString Hours(double hours, const NumberCulture& culture);
    // "< 5 min kept of 5 min": the kept part never reads as the whole when some of it was lost.
    static QString KeptOf(double keptHours, double totalHours, const NumberCulture& culture);
    // "1024 MB", "1.0 GB", "1.00 TB" (multiples of 1024).
    static QString Size(std::int64_t bytes, const NumberCulture& culture);

    const std::vector<SummaryGroup>& Groups() const { return m_groups; }
    MovePolicy Policy() const { return m_policy; }
    std::int64_t FreedBytes() const { return m_freedBytes; }
    std::int64_t WeakerBytesKept() const { return m_weakerBytesKept; }
    std::int64_t ScannedBytes() const { return m_scannedBytes; }
    int KeptCount() const { return m_keptCount; }
    int MoveCount() const { return m_moveCount; }
    int WeakerCount() const { return m_weakerCount; }
    int LookCount() const { return m_lookCount; }

    // "Move out 4 frames to free 120 MB", or "Nothing to move".
    QString Headline() const;
    // "Move 4 rejected frames…", or "Nothing to move".
    QString MoveButtonText() const;
    // "6 good · 2 weaker stay (80 MB) · 1 target to look at first · 400 MB scanned".
    QString Detail() const;
    // Every group's frames to move, in group order.
    std::vector<FrameRow*> ToMove() const;

private:
    std::vector<SummaryGroup> m_groups;
    MovePolicy m_policy = MovePolicy::UnusableOnly;
    NumberCulture m_culture;
    std::int64_t m_freedBytes = 0;
    std::int64_t m_weakerBytesKept = 0;
    std::int64_t m_scannedBytes = 0;
    int m_keptCount = 0;
    int m_moveCount = 0;
    int m_weakerCount = 0;
    int m_lookCount = 0;
};

} // namespace halvorn::app
