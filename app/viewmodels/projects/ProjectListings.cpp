/*
 * Turns the store's project records into the plain listing values that the cards are built from.
 * Lister hands back a function that holds its own root, so it can run later on another thread.
 * Each run clears abandoned folders first, then lists the store and passes every record through
 * Of.
 */
#include "viewmodels/projects/ProjectListings.h"

#include "stores/projects/ProjectPartFolder.h"
#include "stores/projects/ProjectStore.h"

namespace halvorn::app {

ProjectListing ProjectListings::Of(const ProjectInfo& info) {
    const ProjectData& data = info.Data;
    const bool mosaic = data.Kind == "mosaic";
    // The kind is tested before HasStars, so a mosaic that has stars still gets the badge
    // "Mosaic". A project without a saved time gets an invalid QDateTime, and one without a
    // preview gets an empty string.
    ProjectListing listing{
        .Name = QString::fromStdString(data.Name),
        .Title = QString::fromStdString(data.Title),
        .Detail = QString::fromStdString(data.Detail),
        .Badge = mosaic ? QStringLiteral("Mosaic")
                        : data.HasStars ? QStringLiteral("Starless + stars") : QStringLiteral("Picture"),
        .Saved = data.Saved ? QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                 data.Saved->time_since_epoch())
                                                                 .count())
                            : QDateTime(),
        .Folder = QString::fromStdString(info.Folder),
        .IsMosaic = mosaic,
        .Bytes = info.Bytes,
        .Preview = info.Preview ? QString::fromStdString(*info.Preview) : QString(),
    };
    for (const std::string& input : ProjectStore::InputPaths(info.Folder, data)) {
        listing.InputFiles.push_back(QString::fromStdString(input));
    }
    return listing;
}

std::function<std::vector<ProjectListing>()> ProjectListings::Lister(std::filesystem::path root) {
    return [root = std::move(root)] {
        // The first listing of a start clears the hidden folders of new projects whose save was stopped.
        ProjectPartFolder::ReclaimAbandoned(root);
        std::vector<ProjectListing> listings;
        for (const ProjectInfo& info : ProjectStore(root).List()) {
            listings.push_back(Of(info));
        }
        return listings;
    };
}

} // namespace halvorn::app
