/*
 * Tests the model of the projects window: its cards, its status line and the actions on a card.
 * The fixture supplies the list and records the folders opened or shown and the files sent to be
 * stitched. A test fills the list, makes the model, refreshes and settles, and then addresses
 * cards by their index in that list.
 */
#include "../ManualServices.h"
#include "support/TempDir.h"
#include "viewmodels/projects/ProjectsViewModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace halvorn::app {
namespace {

// The unnamed namespace keeps this helper apart from one of the same name in another test. The
// folder is text only and is not created.
ProjectListing Listing(const QString& name, bool mosaic = false, QStringList inputs = {}) {
    return ProjectListing{.Name = name, .Title = name, .Badge = mosaic ? "Mosaic" : "Picture",
                          .Folder = "/projects/" + name, .IsMosaic = mosaic, .InputFiles = std::move(inputs)};
}

// Answers and records for the model's callbacks. Unlike a member, the model is made by each test,
// which can set the fields first.
class ProjectsWindowModel : public ::testing::Test {
protected:
    // The callbacks capture the fixture, so the model must not outlive it; the tests keep it in a
    // local variable. They read the fields at each call, so m_fails, m_refusal and m_canShow can
    // still be changed once the model exists.
    std::unique_ptr<ProjectsViewModel> Make() {
        return std::make_unique<ProjectsViewModel>(
            m_services.Services(),
            ProjectsViewModel::Needs{
                .Root = m_root.Path(),
                .List = [this] {
                    // Counted before a possible throw, so failed listings count too.
                    ++m_listings;
                    if (m_fails) {
                        throw std::runtime_error("Permission denied");
                    }
                    return m_projects;
                },
                .Open = [this](const QString& folder, std::function<void(std::optional<QString>)> done) {
                    m_opened.push_back(folder);
                    // Answered before Open returns, so the status can be checked directly after
                    // the call.
                    done(m_refusal);
                },
                .ShowFolder = [this](const QString& folder) {
                    m_shown.push_back(folder);
                    return m_canShow;
                },
                .Stitch = [this](const QStringList& files) { m_stitched = files; }});
    }

    testing::ManualServices m_services;
    testing::TempDir m_root;
    std::vector<ProjectListing> m_projects;
    int m_listings = 0;
    bool m_fails = false;
    std::optional<QString> m_refusal;
    bool m_canShow = true;
    QStringList m_opened;
    QStringList m_shown;
    QStringList m_stitched;
};

TEST_F(ProjectsWindowModel, CountsTheProjectsOrSaysThereAreNone) {
    const auto model = Make();
    model->RefreshAsync();
    m_services.Settle();
    // An empty list shows the long hint and leaves the status line empty, so the two do not both
    // speak.
    EXPECT_TRUE(model->EmptyTextVisible());
    EXPECT_EQ(model->StatusText(), "");
    EXPECT_EQ(ProjectsViewModel::EmptyText(),
              "No projects yet. In the editor, Save as project\u2026 keeps a picture here (without its stars, the "
              "stars, its stacks and its settings), to open again and work on later.");
    const struct {
        int Count;
        const char* Status;
    } cases[] = {{1, "1 project."}, {3, "3 projects."}};
    // One model goes through both counts, so each refresh must replace the cards and not add to
    // them: after 1 and then 3 projects there are 3 cards, not 4.
    for (const auto& c : cases) {
        m_projects.clear();
        for (int i = 0; i < c.Count; ++i) {
            m_projects.push_back(Listing(QString::number(i)));
        }
        model->RefreshAsync();
        m_services.Settle();
        EXPECT_EQ(model->StatusText(), c.Status);
        EXPECT_EQ(model->Cards().size(), static_cast<std::size_t>(c.Count));
        EXPECT_FALSE(model->EmptyTextVisible());
    }
    EXPECT_EQ(model->RootText(), QString::fromStdString(m_root.Path().string()));
}

TEST_F(ProjectsWindowModel, ARefreshWhileOneRunsIsDropped) {
    const auto model = Make();
    model->RefreshAsync();
    // Asked while the first is still pending, so it is dropped and not queued: the list is read
    // once.
    model->RefreshAsync();
    EXPECT_TRUE(model->Refreshing());
    m_services.Settle();
    EXPECT_EQ(m_listings, 1);
    m_fails = true;
    // The drop lasts only while a refresh runs. This one starts, fails and puts the reason into
    // the status.
    model->RefreshAsync();
    m_services.Settle();
    EXPECT_EQ(model->StatusText(),
              "Could not read " + QString::fromStdString(m_root.Path().string()) + ": Permission denied");
}

TEST_F(ProjectsWindowModel, CardsOpenStitchAndShowTheirFolders) {
    // The cards cover the three cases by index: 0 a picture, 1 a mosaic with one panel, 2 a mosaic
    // without any.
    m_projects = {Listing("M31"), Listing("Mosaic", true, {"/a.fits"}), Listing("Bare", true)};
    const auto model = Make();
    model->RefreshAsync();
    m_services.Settle();
    model->Open(0);
    EXPECT_EQ(m_opened, QStringList{"/projects/M31"});
    EXPECT_EQ(model->StatusText(), "Opened M31 in the editor.");
    m_refusal = "Could not open the project: The project has no picture.fits.";
    model->Open(0);
    EXPECT_EQ(model->StatusText(), *m_refusal);
    // There are three cards, so index 7 is ignored: the recorded openings stay at the two made
    // before.
    model->Open(7);
    EXPECT_EQ(m_opened.size(), 2);
    model->Stitch(1);
    EXPECT_EQ(m_stitched, QStringList{"/a.fits"});
    EXPECT_EQ(model->StatusText(), "The panels of Mosaic are in the Mosaic Stitcher.");
    // Emptied so that the check after the next call cannot see the files of the previous one.
    m_stitched.clear();
    model->Stitch(2);
    EXPECT_TRUE(m_stitched.isEmpty());
    // Without panels the stitcher is not called and the status gives the reason.
    EXPECT_EQ(model->StatusText(), "Bare has no panels kept.");
    model->ShowFolder(0);
    EXPECT_EQ(m_shown, QStringList{"/projects/M31"});
    // The desktop now refuses the same folder that it showed just before, and the status names
    // that folder.
    m_canShow = false;
    model->ShowFolder(0);
    EXPECT_EQ(model->StatusText(), "Could not open /projects/M31: no program opens folders on this desktop.");
}

// The model is made here because Make() uses a root that already exists, while this one has two
// missing levels.
TEST_F(ProjectsWindowModel, OpeningTheRootMakesItFirst) {
    const testing::TempDir parent;
    const std::filesystem::path root = parent / "Documents" / "Veldrin";
    auto model = std::make_unique<ProjectsViewModel>(
        m_services.Services(),
        ProjectsViewModel::Needs{.Root = root,
                                 .List = [] { return std::vector<ProjectListing>{}; },
                                 .Open = {},
                                 .ShowFolder = [this](const QString& folder) {
                                     m_shown.push_back(folder);
                                     return true;
                                 }});
    model->OpenRoot();
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_EQ(m_shown, QStringList{QString::fromStdString(root.string())});
    // Open is an empty function, and calling one would throw, so the model must stop before it
    // gets there.
    model->Open(0); // no cards, no open function: nothing happens
    EXPECT_EQ(model->StatusText(), "");
}

} // namespace
} // namespace halvorn::app
