/*
 * Tests how a stored project becomes a listing and then a card with its badge, size, saved line
 * and thumbnail. The projects are written into a temporary root through the project store, so the
 * input files and previews the cards depend on are real ones. The lister is tested on the same
 * kind of root for its order.
 */
#include "support/TempDir.h"
#include "stores/projects/ProjectStore.h"
#include "viewmodels/projects/ProjectListings.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

TEST(ProjectCard, SizesReadInWholeMebibytesOrTenthsOfGibibytes) {
    const struct {
        qint64 Bytes;
        const char* Text;
    } cases[] = {{0, "1 MB"},          {1'572'864, "1 MB"},        {2'621'440, "2 MB"},
                 {1'073'741'823, "1023 MB"}, {1'610'612'736, "1.5 GB"}, {1'073'741'824, "1.0 GB"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProjectCard::SizeOf(c.Bytes), c.Text) << c.Bytes;
    }
}

TEST(ProjectCard, CardsTellTheirKindSizeAndStacks) {
    const testing::TempDir root;
    // Saves a project with the given number of input files and returns its card. The size is
    // passed in as 1,572,864 bytes, not taken from the folder, so every card reads 1 MB.
    const auto project = [&](const std::string& name, const std::string& kind, bool stars, int inputs,
                             ProjectDate saved) {
        ProjectData data;
        data.Name = name;
        data.Kind = kind;
        data.HasStars = stars;
        data.Title = name + " · Ha";
        data.Detail = "12 frames";
        data.Saved = saved;
        for (int i = 0; i < inputs; ++i) {
            const std::string input = "inputs/" + std::to_string(i) + ".fits";
            fs::create_directories(root / name / "inputs");
            std::ofstream(root / name / input) << "x";
            data.Inputs.push_back(input);
        }
        // Recorded but not on disk, so it must not be counted: a project made with 2 inputs
        // records 3 and its card says 2 stacks.
        data.Inputs.push_back("inputs/missing.fits");
        // With no inputs the loop above has made no folder, so it is made here before the project
        // is saved into it.
        fs::create_directories(root / name);
        ProjectStore::SaveJson(root / name, data);
        return ProjectCard(ProjectListings::Of(ProjectInfo{(root / name).string(), data, std::nullopt, 1'572'864}));
    };
    const ProjectCard mosaic = project("Mosaic", "mosaic", false, 1, std::nullopt);
    EXPECT_EQ(mosaic.Badge(), "Mosaic");
    EXPECT_TRUE(mosaic.IsMosaic());
    // Mosaics count panels and pictures count stacks; one is singular, while zero takes the
    // plural.
    EXPECT_EQ(mosaic.SizeText(), "1 MB \u00b7 1 panel");
    EXPECT_EQ(mosaic.SavedText(), "") << "no date, no saved line";
    EXPECT_EQ(mosaic.Thumbnail(), "");
    const ProjectCard starless = project("Starless", "picture", true, 2, std::chrono::system_clock::now());
    EXPECT_EQ(starless.Badge(), "Starless + stars");
    EXPECT_EQ(starless.SizeText(), "1 MB \u00b7 2 stacks");
    EXPECT_TRUE(starless.SavedText().startsWith("Saved "));
    const ProjectCard plain = project("Plain", "picture", false, 0, std::nullopt);
    EXPECT_EQ(plain.Badge(), "Picture");
    EXPECT_EQ(plain.SizeText(), "1 MB \u00b7 0 stacks");
    EXPECT_EQ(plain.Tip(), "Plain \u00b7 Ha\n12 frames\n" + QString::fromStdString((root / "Plain").string()));
    EXPECT_EQ(plain.Folder(), QString::fromStdString((root / "Plain").string()));
}

// Old is written first and has the earlier date, so finding New in front shows that the list is
// not in the order of writing.
TEST(ProjectListings, TheListerReadsTheStoreNewestFirst) {
    const testing::TempDir root;
    for (const auto& [name, seconds] : {std::pair{"Old", 1'700'000'000}, std::pair{"New", 1'800'000'000}}) {
        ProjectData data;
        data.Name = name;
        data.Saved = std::chrono::system_clock::from_time_t(seconds);
        fs::create_directories(root / name);
        ProjectStore::SaveJson(root / name, data);
    }
    std::ofstream(root / "New" / "preview.jpg") << "j";
    // Lister() returns a function that reads the root when called; here it is called at once,
    // after all files are in place.
    const std::vector<ProjectListing> listed = ProjectListings::Lister(root.Path())();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].Name, "New");
    EXPECT_EQ(ProjectCard(listed[0]).Thumbnail(),
              QUrl::fromLocalFile(QString::fromStdString((root / "New" / "preview.jpg").string())).toString());
    EXPECT_EQ(listed[1].Name, "Old");
}

} // namespace
} // namespace halvorn::app
