/*
 * Tests the texts and answers of the dialog that saves a project, both for a new project and for
 * one already open. The model gets the open project's name or none, a suggested name, whether the
 * picture is being closed, and a store on a temporary root. The store decides the folder shown for
 * a name, so the tests make folders first where a name should be taken.
 */
#include "support/TempDir.h"
#include "viewmodels/projects/SaveProjectDialogModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// Turns a path into the text the dialog shows, so expectations do not depend on the platform's
// separator.
QString Path(const fs::path& path) {
    return QString::fromStdString(path.string());
}

TEST(SaveProjectDialogModel, ANewProjectAsksForItsNameAndShowsItsFolder) {
    const testing::TempDir root;
    const struct {
        bool Closing;
        const char* Heading;
    } cases[] = {{false, "Save as project"}, {true, "Keep this picture as a project?"}};
    for (const auto& c : cases) {
        // Only the heading and the closing flag differ between the two cases. The root is empty,
        // so the folder is the plain name with no notice about an existing one.
        const SaveProjectDialogModel dialog(std::nullopt, "M31 Ha", c.Closing, ProjectStore(root.Path()));
        EXPECT_EQ(dialog.Title(), "Save as project");
        EXPECT_EQ(dialog.Heading(), c.Heading);
        EXPECT_EQ(dialog.Intro(), "A project keeps the picture without its stars, the stars, the stacks it is made "
                                  "from and every setting, so you can open it again from Projects and carry on where "
                                  "you left off.");
        EXPECT_TRUE(dialog.IsNew());
        EXPECT_EQ(dialog.Closing(), c.Closing) << "Close without saving only on closing";
        EXPECT_EQ(dialog.SaveText(), "Save project");
        EXPECT_EQ(dialog.Name(), "M31 Ha");
        EXPECT_EQ(dialog.Where(), Path(root / "M31 Ha"));
        EXPECT_TRUE(dialog.SaveEnabled());
    }
}

TEST(SaveProjectDialogModel, TheFolderFollowsTheNameAsItIsTyped) {
    const testing::TempDir root;
    // Both names are taken in advance, which forces the "(2)" folders below.
    fs::create_directories(root / "Project");
    fs::create_directories(root / "M31");
    SaveProjectDialogModel dialog(std::nullopt, "x", false, ProjectStore(root.Path()));
    QSignalSpy changed(&dialog, &SaveProjectDialogModel::NameChanged);
    // Blanks alone count as no name: saving is off and there is no choice to return. The folder
    // shown falls back to "Project", which exists, so it becomes "Project (2)".
    dialog.SetName("  ");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(dialog.SaveEnabled());
    EXPECT_FALSE(dialog.SaveChoice());
    EXPECT_EQ(dialog.Where(), "A project of this name exists: this one goes into \"Project (2)\".\n" +
                                  Path(root / "Project (2)"));
    dialog.SetName("M31");
    EXPECT_EQ(dialog.Where(),
              "A project of this name exists: this one goes into \"M31 (2)\".\n" + Path(root / "M31 (2)"));
    // The outer blanks go from both name and folder. The colon becomes an underscore in the folder
    // only; the name returned for saving keeps it.
    dialog.SetName(" M33: Ha ");
    EXPECT_EQ(dialog.Where(), Path(root / "M33_ Ha"));
    EXPECT_EQ(dialog.SaveChoice(), (SaveProjectChoice{true, "M33: Ha"}));
    // Discarding is a choice of its own, with the save flag false and no name.
    EXPECT_EQ(SaveProjectDialogModel::DiscardChoice(), (SaveProjectChoice{false, ""}));
}

// With a project open the suggested name is not used. The choice says to save but carries an empty
// name, and no folder is shown.
TEST(SaveProjectDialogModel, AnOpenProjectIsAskedAboutItsChanges) {
    const testing::TempDir root;
    for (const bool closing : {false, true}) {
        const SaveProjectDialogModel dialog(QStringLiteral("M31"), "ignored", closing, ProjectStore(root.Path()));
        EXPECT_EQ(dialog.Title(), "Save project");
        EXPECT_EQ(dialog.Heading(), "Save the changes to M31?");
        EXPECT_EQ(dialog.Intro(), "The project gets the layers and settings as they are now.");
        EXPECT_EQ(dialog.SaveText(), "Save");
        EXPECT_FALSE(dialog.IsNew()) << "no name box";
        EXPECT_EQ(dialog.Closing(), closing);
        EXPECT_EQ(dialog.Where(), "");
        EXPECT_EQ(dialog.SaveChoice(), (SaveProjectChoice{true, ""}));
    }
}

} // namespace
} // namespace halvorn::app
