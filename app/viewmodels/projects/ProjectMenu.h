#pragma once

#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/rail/ProjectCard.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace halvorn::app {

// The menu of a project card, built each time it opens: open it in the editor, stitch a mosaic project's kept
// panels again, show its folder and, from the rail and the start page, the projects window.
class ProjectMenu {
public:
    struct Needs {
        std::function<void(const QString& folder)> Open;
        std::function<void(const QStringList& panels)> Stitch;
        std::function<void(const QString& folder)> ShowFolder;
        // The projects window; none in the Projects view, which is the list already.
        std::function<void()> AllProjects{};
    };

    // The card's name in upper case, over the rail's and the start page's menu.
    static QString Heading(const ProjectListing& project);
    static std::vector<MenuItem> Items(const ProjectListing& project, const Needs& needs);
};

} // namespace halvorn::app
