/*
 * Composes the texts of a stack's card from its stored entry and parsed header, then filters,
 * searches and counts cards made that way. CardOf comes first: Passes searches the target, filter
 * and subtitle it wrote, so a change of wording there changes what a search finds. The functions
 * are static and share no state, which lets a worker thread build cards.
 */
#include "viewmodels/library/LibraryCards.h"

#include "viewmodels/records/StackFrameSets.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <filesystem>

namespace halvorn::app {
namespace {

// Joins the searched fields in Passes, so a word can't match across two of them: target "M31" and
// filter "Ha" are not found by "31Ha". In CardOf it ends the part of the caption that the tip
// shows.
constexpr QChar LeftOutMark(0x1f);

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

RecentStackCard LibraryCards::CardOf(const StackEntry& entry, const StackEntries::ParsedStack& parsed) {
    RecentStackCard card{.Entry = entry, .Target = FromStd(parsed.Target), .Filter = FromStd(parsed.Filter)};
    if (card.Target.isEmpty()) {
        card.Target = QStringLiteral("Stack");
    }
    if (parsed.IsColour && card.Filter.isEmpty()) {
        card.Filter = QStringLiteral("Color");
    }
    // A filter of spaces alone counts as none, though card.Filter keeps the spaces.
    card.HasFilter = !card.Filter.trimmed().isEmpty();
    // The header's own date wins. Otherwise Created, read as seconds since the epoch, is written
    // in UTC with the C locale, so the text doesn't vary with the machine's language or time zone:
    // 0 gives "1 Jan 1970".
    const QString date = !parsed.Date.empty()
                             ? FromStd(parsed.Date)
                             : QLocale::c().toString(QDateTime::fromSecsSinceEpoch(
                                                         entry.Created.time_since_epoch().count(), QTimeZone::utc()),
                                                     QStringLiteral("d MMM yyyy"));
    // Stays empty for a colour stack or a set below 1. A set past the end takes the last name:
    // with four names, 9 gives names[3].
    QString set;
    if (!parsed.IsColour && parsed.Set >= 1) {
        const QStringList names = StackFrameSets::Names();
        set = names[std::clamp(parsed.Set, 0, static_cast<int>(names.size()) - 1)];
    }
    QStringList subtitle;
    // Empty parts are dropped so that no separator stands alone: without a set the line reads "20
    // frames · 3 May 2024".
    for (const QString& part : {QStringLiteral("%1 frames").arg(entry.Frames), date, set}) {
        if (!part.isEmpty()) {
            subtitle.append(part);
        }
    }
    card.Subtitle = subtitle.join(QStringLiteral(" · "));
    card.Badge = entry.Kept ? QStringLiteral("Saved") : QStringLiteral("Temporary");
    card.Tip = FromStd(entry.Path) + "\n" + FromStd(entry.Caption).section(LeftOutMark, 0, 0) +
               QStringLiteral("\n\nClick to show it; right-click to open it in the editor or show its folder.");
    return card;
}

LibraryCards::Filter LibraryCards::FilterOf(const QString& word) {
    if (word == QStringLiteral("temporary")) {
        return Temporary;
    }
    if (word == QStringLiteral("saved")) {
        return Saved;
    }
    return All;
}

bool LibraryCards::Passes(const RecentStackCard& card, Filter filter, const QString& search) {
    if ((filter == Temporary && card.Entry.Kept) || (filter == Saved && !card.Entry.Kept)) {
        return false;
    }
    const QString text = QStringList{card.Target, card.Filter, card.Subtitle,
                                     FromStd(std::filesystem::path(card.Entry.Path).filename().string())}
                             .join(LeftOutMark);
    // Words may match in different fields and in any order. An empty or blank search gives no
    // words, and all_of over none is true, so it passes every card the filter leaves.
    const QStringList words = search.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return std::ranges::all_of(words, [&](const QString& word) { return text.contains(word, Qt::CaseInsensitive); });
}

QString LibraryCards::Note(const std::vector<RecentStackCard>& cards, int keptRecent) {
    if (cards.empty()) {
        return QStringLiteral("No stacks yet. Stack a session from the list at the left (right-click it) and it is "
                              "listed here.");
    }
    const auto saved = std::ranges::count_if(cards, [](const RecentStackCard& card) { return card.Entry.Kept; });
    const auto temporary = static_cast<qsizetype>(cards.size()) - saved;
    return QString::number(saved) + " saved · " + QString::number(temporary) + " temporary (the newest " +
           QString::number(keptRecent) + " are kept between runs; Settings sets how many)";
}

} // namespace halvorn::app
