#pragma once

#include "viewmodels/common/RowKeys.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace halvorn::app {

class FilterColours;
class FrameRow;

// The one order of frame rows, used by every sorted list (the frame list, the contact sheet). It is a strict weak
// order whatever the values: a value the frame does not have counts as +infinity (last when ascending), NaN sorts
// before every number, and the paths break every tie, so no two rows of different paths are equal. Descending
// negates the whole comparison, tie-break included: a descending list is the ascending one reversed, exactly.
class RowOrder {
public:
    RowOrder(SortKey key, bool descending, bool viewerMode, const FilterColours& filters);

    RowKeys KeysOf(const FrameRow& row) const;
    // Negative, zero or positive as a sorts before, with or after b.
    int Compare(const FrameRow& a, const FrameRow& b) const {
        return RowKeys::Compare(KeysOf(a), KeysOf(b), m_key, m_descending);
    }
    bool operator()(const FrameRow* a, const FrameRow* b) const { return Compare(*a, *b) < 0; }
    // Sorts the rows, reading each row's keys once.
    void Sort(std::vector<FrameRow*>& rows) const;

    // The names of the keys ("Name", "Quality", ... "Exposure"), and the key of a name (case ignored).
    static QString NameOf(SortKey key);
    static std::optional<SortKey> Parse(const QString& name);
    // ExpTime read as a number, culture-free; +infinity when missing or not a number.
    static double ExposureSeconds(const FrameRow& row);

private:
    SortKey m_key;
    bool m_descending;
    bool m_viewerMode;
    const FilterColours& m_filters;
};

} // namespace halvorn::app
