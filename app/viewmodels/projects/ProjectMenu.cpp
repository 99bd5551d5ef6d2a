/*
 * Builds a card's menu out of callbacks, and lets the presence of AllProjects choose between two
 * forms. With it the menu has a heading, a last entry for the projects window and the longer
 * stitch caption; without it only the plain entries remain.
 */
#include "viewmodels/projects/ProjectMenu.h"

#include "viewmodels/menu/MenuBuilder.h"

namespace halvorn::app {

QString ProjectMenu::Heading(const ProjectListing& project) {
    return project.Name.toUpper();
}

std::vector<MenuItem> ProjectMenu::Items(const ProjectListing& project, const Needs& needs) {
    MenuBuilder menu;
    const bool fromRail = static_cast<bool>(needs.AllProjects);
    if (fromRail) {
        menu.Heading(Heading(project));
    }
    // Each entry captures copies of its callback and data, because project and needs are
    // references that may be gone by the time the entry is clicked.
    menu.Entry(QStringLiteral("Open in the editor"), [open = needs.Open, folder = project.Folder] { open(folder); });
    // Only the panels still on disk are offered: a mosaic project whose stacks are all gone has none to stitch.
    if (project.IsMosaic && !project.InputFiles.isEmpty()) {
        menu.Entry(fromRail ? QStringLiteral("Stitch again\u2026") : QStringLiteral("Stitch again"),
                   [stitch = needs.Stitch, panels = project.InputFiles] { stitch(panels); },
                   {.Hint = QStringLiteral("the panels in the Mosaic Stitcher")});
    }
    menu.Entry(QStringLiteral("Show folder"), [show = needs.ShowFolder, folder = project.Folder] { show(folder); });
    if (fromRail) {
        menu.Entry(QStringLiteral("All projects\u2026"), needs.AllProjects,
                   {.Hint = QStringLiteral("previews, sizes and folders")});
    }
    return menu.TakeItems();
}

} // namespace halvorn::app
