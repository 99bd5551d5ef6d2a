/*
 * Tests the panel that lists saved projects as cards and builds their menus. The fixture supplies
 * the project list and stands in for the windows the panel calls, recording what reaches them, so
 * a test sets the fields, refreshes and then reads the cards, the status or the recorded calls.
 * Most listings are plain values whose folders are not on disk; the folder tests at the end work
 * on real paths under a temporary directory.
 */
#include "../ManualServices.h"
#include "support/TempDir.h"
#include "viewmodels/projects/LibraryProjectsPanel.h"
#include "viewmodels/projects/ProjectMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The folder is only text derived from the name, so Listing("M31") points at /projects/M31 and
// nothing is created. Name and title are equal, which lets a test expect either by the same word.
ProjectListing Listing(const QString& name, bool mosaic = false, QStringList inputs = {}) {
    return ProjectListing{.Name = name, .Title = name, .Badge = mosaic ? "Mosaic" : "Picture",
                          .Folder = "/projects/" + name, .IsMosaic = mosaic, .InputFiles = std::move(inputs)};
}

// Flattens a menu so that it compares as a list of strings: a heading becomes "# M31", an entry
// with a hint becomes "text | hint" and any other entry its text alone. A heading's hint is not
// shown.
std::vector<QString> Texts(const std::vector<MenuItem>& items) {
    std::vector<QString> texts;
    for (const MenuItem& item : items) {
        texts.push_back(item.What == MenuItem::Kind::Heading ? "# " + item.Text
                        : item.Hint.isEmpty()                 ? item.Text
                                                              : item.Text + " | " + item.Hint);
    }
    return texts;
}

// Holds the panel with the answers its callbacks give (m_projects, m_fails, m_refusal, m_canShow)
// and the calls they record. The callbacks read these fields when they are called, so a test can
// change an answer after the panel is built.
class LibraryProjects : public ::testing::Test {
protected:
    // Some of the fields these callbacks use are declared after m_panel. By the time the
    // constructor's body runs they all exist, so the windows may be called from here on.
    LibraryProjects() {
        m_panel.SetWindows(LibraryProjectsPanel::Windows{
            .Open = [this](const QString& folder, std::function<void(std::optional<QString>)> done) {
                m_opened.push_back(folder);
                // The answer comes before Open returns, so a test sees the outcome right after the
                // click, without settling.
                done(m_refusal);
            },
            .ShowFolder = [this](const QString& folder) {
                m_shown.push_back(folder);
                return m_canShow;
            },
            .Stitch = [this](const QStringList& files) { m_stitched = files; },
            .AllProjects = [this] { ++m_allProjects; }});
    }
    // The refresh is asynchronous; settling the services here lets the checks that follow see its
    // result.
    void Refresh() {
        m_panel.RefreshLibraryProjectsAsync();
        m_services.Settle();
    }
    // Looks for the exact text without the hint and runs the first match. The two menus differ
    // here: "Stitch again" in one is "Stitch again…" in the other. A missing entry fails the test
    // but does not stop it.
    void Run(const std::vector<MenuItem>& items, const QString& text) {
        for (const MenuItem& item : items) {
            if (item.Text == text) {
                item.Action();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }

    testing::ManualServices m_services;
    testing::TempDir m_root;
    std::vector<ProjectListing> m_projects;
    bool m_fails = false;
    QString m_status;
    bool m_statusIsError = false;
    // The root lies two levels below the temporary directory and neither level exists at first,
    // which the tests of OpenRoot() rely on.
    LibraryProjectsPanel m_panel{LibraryProjectsPanel::Needs{
        .Services = m_services.Services(),
        .Status = [this](const QString& text, bool isError) {
            m_status = text;
            m_statusIsError = isError;
        },
        .Root = m_root / "Documents" / "Veldrin",
        .List = [this] {
            // The exception's text is what the panel must repeat in its status, after the name of
            // the root.
            if (m_fails) {
                throw std::runtime_error("Permission denied");
            }
            return m_projects;
        }}};
    std::optional<QString> m_refusal;
    bool m_canShow = true;
    QStringList m_opened;
    QStringList m_shown;
    QStringList m_stitched;
    int m_allProjects = 0;
};

TEST_F(LibraryProjects, ListsEveryProjectAndTheMosaicsApart) {
    EXPECT_TRUE(m_panel.HasNoLibraryProjects());
    m_projects = {Listing("M31"), Listing("Veil", true, {"/s/a.fits"}), Listing("M42")};
    Refresh();
    ASSERT_EQ(m_panel.LibraryProjects().size(), 3U);
    EXPECT_TRUE(m_panel.HasLibraryProjects());
    EXPECT_FALSE(m_panel.HasNoLibraryProjects());
    // A mosaic is listed twice, among all projects and again among the mosaics: three cards give
    // one mosaic.
    ASSERT_EQ(m_panel.MosaicProjects().size(), 1U);
    EXPECT_EQ(m_panel.MosaicProjects()[0]->Name(), "Veil");
    EXPECT_TRUE(m_panel.HasMosaicProjects());
    EXPECT_EQ(m_panel.ProjectsRoot(), QString::fromStdString((m_root / "Documents" / "Veldrin").string()));

    // An empty list that was read without error does clear the cards, unlike a failed read.
    m_projects.clear();
    Refresh();
    EXPECT_TRUE(m_panel.HasNoLibraryProjects());
    EXPECT_FALSE(m_panel.HasMosaicProjects());
}

// Both refreshes are asked for before the services settle. The cards must be those of the second
// list, and the busy flag must be off once both have ended.
TEST_F(LibraryProjects, TheNewestOfOverlappingRefreshesWins) {
    m_projects = {Listing("Old")};
    m_panel.RefreshLibraryProjectsAsync();
    m_projects = {Listing("New"), Listing("Other")};
    m_panel.RefreshLibraryProjectsAsync();
    m_services.Settle();
    ASSERT_EQ(m_panel.LibraryProjects().size(), 2U);
    EXPECT_EQ(m_panel.LibraryProjects()[0]->Name(), "New");
    EXPECT_FALSE(m_panel.Refreshing());
}

TEST_F(LibraryProjects, AnUnreadableRootIsAnErrorAndKeepsTheCards) {
    m_projects = {Listing("M31")};
    Refresh();
    m_fails = true;
    Refresh();
    EXPECT_EQ(m_status, "Could not read " + m_panel.ProjectsRoot() + ": Permission denied");
    EXPECT_TRUE(m_statusIsError);
    // The card from the first, successful refresh is still there although the second one threw.
    EXPECT_EQ(m_panel.LibraryProjects().size(), 1U);
    EXPECT_FALSE(m_panel.Refreshing());
}

// Library is the menu of a card found by its index, Rail the one built from a listing, with a
// heading in capitals and a last entry for all projects. A mosaic without input files gets the
// same entries as a picture, since there is nothing to stitch.
TEST_F(LibraryProjects, MenusOfferStitchingOnlyForMosaicsWithPanels) {
    const struct {
        ProjectListing Project;
        std::vector<QString> Library;
        std::vector<QString> Rail;
    } cases[] = {
        {Listing("M31"),
         {"Open in the editor", "Show folder"},
         {"# M31", "Open in the editor", "Show folder", "All projects… | previews, sizes and folders"}},
        {Listing("Veil", true),
         {"Open in the editor", "Show folder"},
         {"# VEIL", "Open in the editor", "Show folder", "All projects… | previews, sizes and folders"}},
        {Listing("Veil", true, {"/s/a.fits", "/s/b.fits"}),
         {"Open in the editor", "Stitch again | the panels in the Mosaic Stitcher", "Show folder"},
         {"# VEIL", "Open in the editor", "Stitch again… | the panels in the Mosaic Stitcher", "Show folder",
          "All projects… | previews, sizes and folders"}},
    };
    for (const auto& c : cases) {
        // Two cases are called Veil, so the number of input files tells them apart in a failure.
        SCOPED_TRACE(c.Project.Name.toStdString() + " with " + std::to_string(c.Project.InputFiles.size()));
        m_projects = {c.Project};
        Refresh();
        EXPECT_EQ(Texts(m_panel.LibraryMenuItems(0)), c.Library);
        EXPECT_EQ(Texts(m_panel.CardMenuItems(c.Project)), c.Rail);
    }
    // One card is listed, so 0 is the only valid index; one past the end and a negative one both
    // give an empty menu.
    EXPECT_TRUE(m_panel.LibraryMenuItems(1).empty()) << "no card there";
    EXPECT_TRUE(m_panel.LibraryMenuItems(-1).empty());
}

TEST_F(LibraryProjects, MenuEntriesReachTheWindow) {
    m_projects = {Listing("Veil", true, {"/s/a.fits", "/s/b.fits"})};
    Refresh();
    Run(m_panel.LibraryMenuItems(0), "Stitch again");
    EXPECT_EQ(m_stitched, (QStringList{"/s/a.fits", "/s/b.fits"}));
    Run(m_panel.CardMenuItems(m_projects[0]), "All projects…");
    EXPECT_EQ(m_allProjects, 1);
    // Cleared so that a message sent on opening from the menu would show up in the check below.
    m_status.clear();
    Run(m_panel.LibraryMenuItems(0), "Open in the editor");
    EXPECT_EQ(m_opened, QStringList{"/projects/Veil"});
    EXPECT_EQ(m_status, "") << "the menu's opening says nothing first";
}

TEST_F(LibraryProjects, AClickSaysItOpensAndShowsTheRefusalAsAnError) {
    m_panel.OpenProjectCard("/projects/M31", "M31");
    // The fixture answers at once with no refusal, and the opening text stays. With a refusal set,
    // the same click ends with the refusal's text in its place.
    EXPECT_EQ(m_status, "Opening the project M31…");
    EXPECT_FALSE(m_statusIsError);
    m_refusal = "The editor is open: close it to open another picture.";
    m_panel.OpenProjectCard("/projects/M31", "M31");
    EXPECT_EQ(m_status, *m_refusal);
    EXPECT_TRUE(m_statusIsError);
    EXPECT_EQ(m_opened.size(), 2);
}

// The three cases are a folder that opens, one the desktop cannot show and one that does not
// exist.
TEST_F(LibraryProjects, ShowFolderNamesWhatFailed) {
    const fs::path there = m_root / "there";
    fs::create_directories(there);
    const QString thereText = QString::fromStdString(there.string());
    const QString missing = QString::fromStdString((m_root / "gone").string());
    const struct {
        QString Folder;
        bool CanShow;
        QString Status;
    } cases[] = {
        {thereText, true, ""},
        {thereText, false, "Could not open " + thereText + ": no program opens folders on this desktop."},
        {missing, true, "Could not open " + missing + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder.toStdString());
        // Only the text is cleared; the error flag keeps its value from the last message. The case
        // without a message therefore has to come first, while the flag is still false.
        m_status.clear();
        m_canShow = c.CanShow;
        m_panel.ShowFolder(c.Folder);
        EXPECT_EQ(m_status, c.Status);
        EXPECT_EQ(m_statusIsError, !c.Status.isEmpty());
    }
    EXPECT_EQ(m_shown, (QStringList{thereText, thereText})) << "a missing folder is not handed on";
}

// Both missing levels of the root are made before the folder is handed to the desktop.
TEST_F(LibraryProjects, OpenTheFolderMakesTheRootFirst) {
    const fs::path root = m_root / "Documents" / "Veldrin";
    ASSERT_FALSE(fs::exists(root));
    m_panel.OpenRoot();
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(m_shown, QStringList{m_panel.ProjectsRoot()});
    EXPECT_EQ(m_status, "");
}

TEST_F(LibraryProjects, OpenTheFolderReportsARootThatCannotBeMade) {
    // A file where the documents folder should be: the root cannot be made below it.
    std::ofstream(m_root / "Documents") << "not a folder";
    m_panel.OpenRoot();
    EXPECT_TRUE(m_statusIsError);
    // The wording depends on the system's error, so the test asks for some text and rules out one
    // beginning, but does not fix the message.
    EXPECT_FALSE(m_status.isEmpty());
    EXPECT_FALSE(m_status.startsWith("Could not open")) << "the failure's message alone";
    EXPECT_TRUE(m_shown.isEmpty());
}

} // namespace
} // namespace halvorn::app
