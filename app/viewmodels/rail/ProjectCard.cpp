/*
 * Builds the display texts of a project card from the listing it was constructed with. Each text
 * is computed again on every call, and the dates and larger sizes follow the default locale.
 */
#include "viewmodels/rail/ProjectCard.h"

#include <QLocale>
#include <QUrl>

namespace halvorn::app {

namespace {

constexpr qint64 Mebibyte = 1024 * 1024;
constexpr qint64 Gibibyte = 1024 * Mebibyte;

} // namespace

ProjectCard::ProjectCard(ProjectListing listing, QObject* parent) : QObject(parent), m_listing(std::move(listing)) {}

QString ProjectCard::SavedText() const {
    if (!m_listing.Saved.isValid()) {
        return {};
    }
    return QStringLiteral("Saved ") + QLocale().toString(m_listing.Saved, QStringLiteral("MMM d, yyyy HH:mm"));
}

// Sizes under 1 GiB are cut to whole units of 1024 * 1024 bytes and never shown below 1, so 0
// bytes gives "1 MB" and 2.9 units give "2 MB".
QString ProjectCard::SizeOf(qint64 bytes) {
    if (bytes < Gibibyte) {
        return QString::number(std::max<qint64>(1, bytes / Mebibyte)) + QStringLiteral(" MB");
    }
    return QLocale().toString(static_cast<double>(bytes) / static_cast<double>(Gibibyte), 'f', 1) +
           QStringLiteral(" GB");
}

QString ProjectCard::SizeText() const {
    const qsizetype count = m_listing.InputFiles.size();
    return SizeOf(m_listing.Bytes) + QStringLiteral(" \u00b7 ") + QString::number(count) +
           (m_listing.IsMosaic ? QStringLiteral(" panel") : QStringLiteral(" stack")) +
           (count == 1 ? QString() : QStringLiteral("s"));
}

// Trimming drops the line breaks left by an empty title or folder at the ends; an empty detail
// between two filled parts still leaves a blank line.
QString ProjectCard::Tip() const {
    return (m_listing.Title + QLatin1Char('\n') + m_listing.Detail + QLatin1Char('\n') + m_listing.Folder).trimmed();
}

QString ProjectCard::Thumbnail() const {
    return m_listing.Preview.isEmpty() ? QString() : QUrl::fromLocalFile(m_listing.Preview).toString();
}

} // namespace halvorn::app
