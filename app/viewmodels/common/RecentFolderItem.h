#pragma once

#include "settings/RecentFolder.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace halvorn::app {

// One entry of the start page's recent-folders list, made from the settings' record of a scan: which folders,
// a short title and place, and how many frames were found how long ago.
class RecentFolderItem {
public:
    explicit RecentFolderItem(RecentFolder entry) : m_entry(std::move(entry)) {}

    const RecentFolder& Entry() const { return m_entry; }
    QStringList Folders() const;
    QString Title() const;
    QString Location() const;
    // Frames, subfolders and the age of the scan against the given local time.
    QString Detail(const QDateTime& now) const;
    QString Tip() const;

    // The folder's last name, with its parent's when the name is short ("M31 / Ha").
    static QString ShortName(const QString& folder);
    // "just now", "5 min ago", "3 h ago", "yesterday", "6 days ago", else the date.
    static QString Ago(const QDateTime& scanned, const QDateTime& now);
    // The settings' time stamp as a date-time; invalid for "never".
    static QDateTime ToDateTime(const DateTimeStamp& stamp);

private:
    RecentFolder m_entry;
};

} // namespace halvorn::app
