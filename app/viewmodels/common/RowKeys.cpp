/*
 * Compares two rows' prepared keys under one sort key. Compare asks CompareKey first and turns to
 * the paths on a tie, so 0 is left only for equal paths. The steps yield -1, 0 or 1, so a result
 * can be passed on or negated whatever the column.
 */
#include "viewmodels/common/RowKeys.h"

#include <cmath>

namespace halvorn::app {
namespace {

template <typename T> int Order(const T& a, const T& b) {
    return (b < a) - (a < b);
}

// NaN first, then the numbers in order; +infinity (a missing value) last.
int CompareNumbers(double a, double b) {
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    // NaN is neither below nor above a number, so Order would call it equal to all of them and the
    // sort would lose its strict weak order.
    if (nanA || nanB) {
        return static_cast<int>(nanB) - static_cast<int>(nanA);
    }
    return Order(a, b);
}

int CompareTexts(const QString& a, const QString& b) {
    const int order = a.compare(b);
    return (order > 0) - (order < 0);
}

int CompareKey(const RowKeys& a, const RowKeys& b, SortKey key) {
    switch (key) {
    case SortKey::Name:
        // The 0 leaves the decision to the path.
        return 0;
    case SortKey::Quality:
        return Order(a.Rank, b.Rank);
    case SortKey::Fwhm: {
        // Two rows without arcseconds are both +infinity here, so their pixels decide: 2.8 goes
        // before 3.1.
        const int arcsec = CompareNumbers(a.First, b.First);
        return arcsec != 0 ? arcsec : CompareNumbers(a.Second, b.Second);
    }
    case SortKey::Reasons:
        return CompareTexts(a.Text, b.Text);
    case SortKey::Time:
        // A frame without a time goes after every frame with one.
        if (!a.HasTime || !b.HasTime) {
            return static_cast<int>(!a.HasTime) - static_cast<int>(!b.HasTime);
        }
        return Order(a.Time, b.Time);
    case SortKey::FilterTime: {
        const int rank = Order(a.Rank, b.Rank);
        if (rank != 0) {
            return rank;
        }
        const int name = CompareTexts(a.Text, b.Text);
        return name != 0 ? name : CompareKey(a, b, SortKey::Time);
    }
    case SortKey::TargetFilterTime: {
        const int target = CompareTexts(a.Target, b.Target);
        return target != 0 ? target : CompareKey(a, b, SortKey::FilterTime);
    }
    default:
        return CompareNumbers(a.First, b.First);
    }
}

} // namespace

int RowKeys::Compare(const RowKeys& a, const RowKeys& b, SortKey key, bool descending) {
    int order = CompareKey(a, b, key);
    if (order == 0) {
        // Both Path pointers must be set, as a tie dereferences them.
        const int path = a.Path->compare(*b.Path);
        order = (path > 0) - (path < 0);
    }
    return descending ? -order : order;
}

} // namespace halvorn::app
