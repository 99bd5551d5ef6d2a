#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace halvorn::app {

class FilterColours;
class FrameRow;

// The columns the frame list sorts by.
enum class SortKey {
    Name = 0,
    Quality = 1,
    Ellipticity = 2,
    Angle = 3,
    Fwhm = 4,
    Stars = 5,
    Glow = 6,
    Altitude = 7,
    Reasons = 8,
    Ai = 9,
    Time = 10,
    FilterTime = 11,
    TargetFilterTime = 12,
    Exposure = 13
};

// The one order of frame rows, used by every sorted list (the frame list, the contact sheet). It is a strict weak
// order whatever the values: a value the frame does not have counts as +infinity (last when ascending), NaN sorts
// before every number, and the paths break every tie, so no two rows of different paths are equal. Descending
// negates the whole comparison, tie-break included: a descending list is the ascending one reversed, exactly.
class RowOrder {
public:
    RowOrder(SortKey key, bool descending, bool viewerMode, const FilterColours& filters);

    // What a row is compared by under this order, read once per sort.
    struct Keys {
        const FrameRow* Row = nullptr;
        int Rank = 0;      // verdict rank, or filter rank
        double First = 0;  // the number sorted by (+infinity when missing)
        double Second = 0; // the pixel FWHM after the arcseconds
        QString Text;      // reasons; the filter (case-folded)
        QString Target;    // the target (case-folded)
        qint64 Time = 0;   // capture time, milliseconds
        bool HasTime = false;
    };
    Keys KeysOf(const FrameRow& row) const;
    // Negative, zero or positive as a sorts before, with or after b.
    int Compare(const Keys& a, const Keys& b) const;
    int Compare(const FrameRow& a, const FrameRow& b) const { return Compare(KeysOf(a), KeysOf(b)); }
    bool operator()(const FrameRow* a, const FrameRow* b) const { return Compare(*a, *b) < 0; }
    // Sorts the rows, reading each row's keys once.
    void Sort(std::vector<FrameRow*>& rows) const;

    // The names of the keys ("Name", "Quality", ... "Exposure"), and the key of a name (case ignored).
    static QString NameOf(SortKey key);
    static std::optional<SortKey> Parse(const QString& name);
    // ExpTime read as a number, culture-free; +infinity when missing or not a number.
    static double ExposureSeconds(const FrameRow& row);

private:
    int CompareKey(const Keys& a, const Keys& b, SortKey key) const;

    SortKey m_key;
    bool m_descending;
    bool m_viewerMode;
    const FilterColours& m_filters;
};

} // namespace halvorn::app
