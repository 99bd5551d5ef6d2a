/*
 * Cuts the shown rows into lines for the contact sheet and hands out a line's rows as a
 * QVariantList. The lines only point to the rows, which must outlive them.
 */
#include "viewmodels/common/SheetRow.h"

#include "viewmodels/common/FrameRow.h"

#include <algorithm>

namespace halvorn::app {

QVariantList SheetRow::FrameList() const {
    QVariantList list;
    for (FrameRow* row : Frames) {
        list.push_back(QVariant::fromValue(row));
    }
    return list;
}

QString SheetRow::ToString() const {
    QStringList names;
    for (const FrameRow* row : Frames) {
        names.push_back(row->Name());
    }
    return "SheetRow { Frames = [" + names.join(", ") + "] }";
}

std::vector<SheetRow> SheetRow::Cut(const std::vector<FrameRow*>& rows, int columns) {
    // At least 1, or start would never advance and the loop would not end.
    const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
    std::vector<SheetRow> lines;
    for (std::size_t start = 0; start < rows.size(); start += width) {
        // The last line may be short: 7 rows in 3 columns give 3, 3 and 1.
        const std::size_t end = std::min(rows.size(), start + width);
        lines.push_back({std::vector<FrameRow*>(rows.begin() + static_cast<std::ptrdiff_t>(start),
                                                rows.begin() + static_cast<std::ptrdiff_t>(end))});
    }
    return lines;
}

} // namespace halvorn::app
