/*
 * Builds the texts of a recent scan from its stored record. The record's path can hold several
 * folders, so the title, location and tip all start from the split list in Folders. Detail takes
 * the age by turning the stamp into a date-time with ToDateTime and wording it with Ago.
 */
#include "viewmodels/common/RecentFolderItem.h"

#include "workflow/FrameFiles.h"

#include <QDir>
#include <QLocale>

#include <chrono>

namespace halvorn::app {

QStringList RecentFolderItem::Folders() const {
    QStringList folders;
    for (const auto& folder : FrameFiles::SplitFolders(m_entry.Path)) {
        folders.push_back(QString::fromStdString(folder));
    }
    return folders;
}

QString RecentFolderItem::ShortName(const QString& folder) {
    QString trimmed = folder;
    // Stopping at one character keeps the root "/" from becoming empty.
    while (trimmed.size() > 1 && trimmed.endsWith('/')) {
        trimmed.chop(1);
    }
    const qsizetype slash = trimmed.lastIndexOf('/');
    const QString name = slash < 0 ? trimmed : trimmed.mid(slash + 1);
    if (name.isEmpty()) {
        return folder;
    }
    // For "/data/M31/Ha/" the name is "Ha" and the parent "M31", giving "M31 / Ha". A folder right
    // below the root, or a bare name, has no parent to show.
    const QString parentPath = slash <= 0 ? QString() : trimmed.left(slash);
    const QString parent = parentPath.mid(parentPath.lastIndexOf('/') + 1);
    constexpr int LongName = 8;
    // Names of up to 8 characters count as short. A parent equal to the name would add nothing, so
    // it is left out.
    if (name.size() > LongName || parent.isEmpty() || parent == name) {
        return name;
    }
    return parent + " / " + name;
}

QString RecentFolderItem::Title() const {
    const QStringList folders = Folders();
    if (folders.isEmpty()) {
        return {};
    }
    if (folders.size() == 1) {
        return ShortName(folders.front());
    }
    // Three folders read as the first one's short name and " + 2 more".
    return ShortName(folders.front()) + " + " + QString::number(folders.size() - 1) + " more";
}

QString RecentFolderItem::Location() const {
    const QStringList folders = Folders();
    if (folders.size() != 1) {
        return QString::number(folders.size()) + " folders";
    }
    QString folder = folders.front();
    while (folder.size() > 1 && folder.endsWith('/')) {
        folder.chop(1);
    }
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash < 0) {
        return folder;
    }
    // "/data/M31" lies in "/data", while "/M31" lies in the root, where cutting at the slash would
    // leave an empty text.
    return slash == 0 ? QString("/") : folder.left(slash);
}

QString RecentFolderItem::Detail(const QDateTime& now) const {
    QStringList parts;
    parts.push_back(QLocale().toString(m_entry.Frames) + (m_entry.Frames == 1 ? " frame" : " frames"));
    if (m_entry.Subfolders) {
        parts.push_back("with subfolders");
    }
    const QDateTime scanned = ToDateTime(m_entry.Scanned);
    // A scan without a time stamp has no age part at all.
    if (scanned.isValid()) {
        parts.push_back(Ago(scanned, now));
    }
    return parts.join(" · ");
}

QString RecentFolderItem::Tip() const {
    return Folders().join('\n');
}

QString RecentFolderItem::Ago(const QDateTime& scanned, const QDateTime& now) {
    const qint64 seconds = scanned.secsTo(now);
    constexpr qint64 Minute = 60;
    constexpr qint64 Hour = 60 * Minute;
    constexpr qint64 Day = 24 * Hour;
    constexpr qint64 Fortnight = 14 * Day;
    // A stamp later than now gives negative seconds and also ends here.
    if (seconds < Minute) {
        return "just now";
    }
    if (seconds < Hour) {
        // Whole division rounds down: 119 seconds are "1 min ago".
        return QString::number(seconds / Minute) + " min ago";
    }
    if (seconds < Day) {
        return QString::number(seconds / Hour) + " h ago";
    }
    // This goes by elapsed time, not the calendar: anything from 24 up to 48 hours counts.
    if (seconds < 2 * Day) {
        return "yesterday";
    }
    if (seconds < Fortnight) {
        return QString::number(seconds / Day) + " days ago";
    }
    return QLocale().toString(scanned.toLocalTime().date(), "d MMM yyyy");
}

QDateTime RecentFolderItem::ToDateTime(const DateTimeStamp& stamp) {
    if (stamp == DateTimeStamp{}) {
        return {};
    }
    using namespace std::chrono;
    // Rounding down, not towards zero, keeps the time of day from being negative for dates before
    // the clock's epoch.
    const auto day = floor<days>(stamp.Time);
    const year_month_day date(day);
    const hh_mm_ss clock(floor<milliseconds>(stamp.Time - day));
    const QDate qDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                      static_cast<int>(static_cast<unsigned>(date.day())));
    const QTime qTime(static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    switch (stamp.Kind) {
    case DateTimeStamp::Zone::Utc:
        return QDateTime(qDate, qTime, Qt::UTC);
    case DateTimeStamp::Zone::Offset:
        // Qt wants the offset in seconds, so a count of 120 becomes 7200. The date and time are
        // taken as already being in that offset.
        return QDateTime(qDate, qTime, Qt::OffsetFromUTC, static_cast<int>(stamp.Offset.count() * 60));
    case DateTimeStamp::Zone::Unspecified:
        break;
    }
    // Without a stated zone, the stamp is read as local time.
    return QDateTime(qDate, qTime);
}

} // namespace halvorn::app
