#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

namespace halvorn::app {

// One saved project as the project store lists it.
struct ProjectListing {
    QString Name;
    QString Title;
    QString Detail;
    QString Badge; // "Mosaic", "Starless + stars" or "Picture"
    QDateTime Saved;
};

// A project's card in the rail and on the start page. UI thread only.
class ProjectCard final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QString Detail READ Detail CONSTANT)
    Q_PROPERTY(QString Badge READ Badge CONSTANT)

public:
    explicit ProjectCard(ProjectListing listing, QObject* parent = nullptr);

    const ProjectListing& Listing() const { return m_listing; }
    QString Name() const { return m_listing.Name; }
    QString Title() const { return m_listing.Title; }
    QString Detail() const { return m_listing.Detail; }
    QString Badge() const { return m_listing.Badge; }

private:
    ProjectListing m_listing;
};

} // namespace halvorn::app
