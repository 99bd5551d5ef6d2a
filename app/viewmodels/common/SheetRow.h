#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantList>

#include <vector>

namespace halvorn::app {

class FrameRow;

// One line of the contact sheet: the shown rows cut into runs of the sheet's column count (the last run shorter).
// Two lines are equal when they hold the same row objects.
struct SheetRow {
    Q_GADGET
    Q_PROPERTY(QVariantList Frames READ FrameList CONSTANT)

public:
    std::vector<FrameRow*> Frames;

    QVariantList FrameList() const;
    bool operator==(const SheetRow&) const = default;
    QString ToString() const;

    // The shown rows cut into lines of the given number of columns (at least one).
    static std::vector<SheetRow> Cut(const std::vector<FrameRow*>& rows, int columns);
};

} // namespace halvorn::app

Q_DECLARE_METATYPE(halvorn::app::SheetRow)
