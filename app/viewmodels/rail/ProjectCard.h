#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

namespace halvorn::app {

// One saved project as the project store lists it.
struct ProjectListing {
    QString Name;
    QString Title;
    QString Detail{};
    QString Badge; // "Mosaic", "Starless + stars" or "Picture"
    QDateTime Saved{}; // invalid for a project saved without a date
    QString Folder{};
    bool IsMosaic = false;
    qint64 Bytes = 0;
    QString Preview{};       // "preview.jpg" of the folder, empty without one
    QStringList InputFiles{}; // the kept stacks that exist, full paths
};

// A project's card in the rail and on the start page. UI thread only.
class ProjectCard final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QString Detail READ Detail CONSTANT)
    Q_PROPERTY(QString Badge READ Badge CONSTANT)
    Q_PROPERTY(QString Folder READ Folder CONSTANT)
    Q_PROPERTY(bool IsMosaic READ IsMosaic CONSTANT)
    Q_PROPERTY(QString Subtitle READ Title CONSTANT)
    Q_PROPERTY(QString SavedText READ SavedText CONSTANT)
    Q_PROPERTY(QString SizeText READ SizeText CONSTANT)
    Q_PROPERTY(QString Tip READ Tip CONSTANT)
    Q_PROPERTY(QStringList InputFiles READ InputFiles CONSTANT)
    Q_PROPERTY(QString Thumbnail READ Thumbnail CONSTANT)

public:
    explicit ProjectCard(ProjectListing listing, QObject* parent = nullptr);

    const ProjectListing& Listing() const { return m_listing; }
    QString Name() const { return m_listing.Name; }
    QString Title() const { return m_listing.Title; }
    QString Detail() const { return m_listing.Detail; }
    QString Badge() const { return m_listing.Badge; }
    QString Folder() const { return m_listing.Folder; }
    bool IsMosaic() const { return m_listing.IsMosaic; }
    QStringList InputFiles() const { return m_listing.InputFiles; }
    // "Saved Dec 28, 2026 14:05"; empty without a date.
    QString SavedText() const;
    // "1 MB · 1 stack", "1.5 GB · 3 panels".
    QString SizeText() const;
    static QString SizeOf(qint64 bytes);
    // The title, the detail and the folder on their own lines.
    QString Tip() const;
    // The preview's file URL, decoded by the card's image at its shown width; empty without one.
    QString Thumbnail() const;

private:
    ProjectListing m_listing;
};

} // namespace halvorn::app
