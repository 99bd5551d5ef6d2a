#include "viewmodels/colour/ColourPanel.h"

#include "viewmodels/menu/MenuBuilder.h"

#include <utility>
#include <vector>

namespace halvorn::app {

// Built from ColourMenu's entries, so that a menu and hvvm show the same texts.
void ColourPanel::AddMenuSection(MenuBuilder& menu) {
    const QVariantList entries = ColourMenu();
    if (entries.isEmpty()) {
        return;
    }
    menu.Separator().Heading(QStringLiteral("Color picture"));
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        const int index = entry.value(QStringLiteral("Index")).toInt();
        std::vector<MenuItem::SideButton> sides;
        for (const QVariant& sideValue : entry.value(QStringLiteral("SideButtons")).toList()) {
            const QVariantMap side = sideValue.toMap();
            const bool allFrames = side.value(QStringLiteral("AllFrames")).toBool();
            const bool matchSnr = side.value(QStringLiteral("MatchSnr")).toBool();
            sides.push_back({.Text = side.value(QStringLiteral("Text")).toString(),
                             .ToolTip = side.value(QStringLiteral("Tooltip")).toString(),
                             .Action = [this, index, allFrames, matchSnr] { MakeColour(index, allFrames, matchSnr); }});
        }
        menu.Row(entry.value(QStringLiteral("Text")).toString(), [this, index] { MakeColour(index, false, false); },
                 std::move(sides),
                 {.ToolTip = entry.value(QStringLiteral("Hint")).toString(),
                  .Enabled = entry.value(QStringLiteral("Enabled")).toBool()});
    }
}

} // namespace halvorn::app
