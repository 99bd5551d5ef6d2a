#include "viewmodels/colour/ColourPanel.h"

#include "viewmodels/menu/MenuBuilder.h"
#include "viewmodels/records/SessionGroup.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace halvorn::app {
namespace {

// A "Color picture" heading and a row per entry, its side buttons on the row; `make` starts the entry of an index
// with every frame or with red, green and blue matched in depth.
void AddSection(MenuBuilder& menu, const QVariantList& entries,
                const std::function<void(int index, bool allFrames, bool matchSnr)>& make) {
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
                             .Action = [make, index, allFrames, matchSnr] { make(index, allFrames, matchSnr); }});
        }
        menu.Row(entry.value(QStringLiteral("Text")).toString(), [make, index] { make(index, false, false); },
                 std::move(sides),
                 {.Hint = entry.value(QStringLiteral("Hint")).toString(),
                  .ToolTip = entry.value(QStringLiteral("Tooltip")).toString(),
                  .Enabled = entry.value(QStringLiteral("Enabled")).toBool()});
    }
}

// The pictures too few frames keep back: each one disabled, the reason as its tip and on a muted line under them.
void AddKeptBack(MenuBuilder& menu, const std::vector<ColourShortfall>& shortfalls) {
    if (shortfalls.empty()) {
        return;
    }
    menu.Separator().Heading(QStringLiteral("Color picture"));
    for (const ColourShortfall& shortfall : shortfalls) {
        const QString reason = QString::fromStdString(shortfall.Reason);
        const QString lead = shortfalls.size() >= 2 ? QString::fromStdString(shortfall.Target) + QStringLiteral(": ")
                                                    : QString();
        for (const ColourPalette palette : shortfall.Palettes) {
            menu.Entry(lead + QString::fromStdString(Palettes::Name(palette)) + QStringLiteral("…"), [] {},
                       {.ToolTip = reason, .Enabled = false});
        }
        menu.Note(reason);
    }
}

} // namespace

// Built from ColourMenu's entries, so that a menu and hvvm show the same texts.
void ColourPanel::AddMenuSection(MenuBuilder& menu) {
    const QVariantList entries = ColourMenu();
    if (entries.isEmpty()) {
        AddKeptBack(menu, ShortfallsForSelected());
        return;
    }
    AddSection(menu, entries, [this](int index, bool allFrames, bool matchSnr) {
        MakeColour(index, allFrames, matchSnr);
    });
}

void ColourPanel::AddMenuSection(MenuBuilder& menu, const std::vector<SessionGroup*>& sessions) {
    const bool enabled = m_run == nullptr && !Busy();
    // The options are made again when one is chosen, from the line's sessions while they all still exist.
    std::vector<QPointer<SessionGroup>> held(sessions.begin(), sessions.end());
    const std::vector<ColourPictureOption> options = ColourOptionsOf(sessions);
    if (options.empty()) {
        AddKeptBack(menu, ShortfallsOf(sessions));
        return;
    }
    AddSection(menu, MenuEntries(options, enabled),
               [this, held = std::move(held)](int index, bool allFrames, bool matchSnr) {
                   std::vector<SessionGroup*> live;
                   for (const QPointer<SessionGroup>& session : held) {
                       if (session.isNull()) {
                           return;
                       }
                       live.push_back(session.data());
                   }
                   MakeOf(ColourOptionsOf(live), index, allFrames, matchSnr);
               });
}

} // namespace halvorn::app
