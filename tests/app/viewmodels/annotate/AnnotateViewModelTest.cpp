/*
 * Drives AnnotateViewModel from loading a stack to saving or copying the annotated picture, with
 * the background work run by hand. An Async call or a changed option only starts work, and its
 * result can be checked once Settle has run, so a test that wants to catch the model in the middle
 * of something acts before Settle. Small stacks are written to a temporary folder with or without
 * WCS cards, and a fixed solver takes the place of a star database. The end of the file checks the
 * repair of bad samples and the picture under night vision.
 */
#include "viewmodels/annotate/AnnotateViewModel.h"

#include "../ManualServices.h"
#include "decorations/AnnotatedPicture.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/PictureSolver.h"
#include "services/NightVision.h"
#include "support/PlacedStack.h"
#include "support/TempDir.h"
#include "viewmodels/annotate/InsetChoice.h"
#include "viewmodels/common/AsyncRunner.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The notes and sizes expected below follow from these: at 10″ per pixel, 900 pixels are 9000″ or
// 2.5°, and 600 pixels are 1.67°.
constexpr int Width = 900;
constexpr int Height = 600;

fs::path WriteStack(const fs::path& path, bool withWcs) {
    testing::WritePlacedStack(path, Width, Height, withWcs);
    return path;
}

// Gives the same answer to each solve, whatever the pixels; nullopt plays a database that finds
// nothing. It reports no isolated stars.
class FixedSolver final : public PictureSolver {
public:
    explicit FixedSolver(std::optional<PlateSolution> solution) : m_solution(std::move(solution)) {}
    bool IsAvailable() const override { return true; }
    std::optional<PlateSolution> SolvePicture(const std::vector<std::span<const float>>& /*planes*/, int /*width*/,
                                              int /*height*/) const override {
        ++Solves;
        return m_solution;
    }
    std::vector<Star> ExtractIsolatedStars(const std::vector<std::span<const float>>&, int, int, int) const override {
        return {};
    }
    // Mutable because the model holds the solver as const and SolvePicture is a const method, yet
    // the calls have to be counted.
    mutable int Solves = 0;

private:
    std::optional<PlateSolution> m_solution;
};

class AnnotateFixture : public ::testing::Test {
protected:
    // Replaces the model of an earlier call, so a reference from that call must not be used again.
    // Without a solver the model acts as if no database were there.
    AnnotateViewModel& Model(std::shared_ptr<const PictureSolver> solver = nullptr) {
        m_model = std::make_unique<AnnotateViewModel>(
            AnnotateViewModel::Needs{.Runner = m_runner, .Night = m_night, .Solver = std::move(solver)});
        return *m_model;
    }
    // LoadAsync only starts the load; after Settle the picture, the note and the offered objects
    // can be read.
    void Load(AnnotateViewModel& model, const fs::path& path) {
        model.LoadAsync(QString::fromStdString(path.string()));
        m_services.Settle();
    }
    // The file name is the same on each call, so a second call in one test writes over the first
    // stack.
    fs::path Stack(bool withWcs = true) { return WriteStack(m_dir / "M87.fits", withWcs); }

    // The runner is built from the services, and the model refers to the runner and the night
    // vision. The model is declared last so that it is destroyed before them.
    testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    testing::TempDir m_dir;
    std::unique_ptr<AnnotateViewModel> m_model;
};

TEST_F(AnnotateFixture, PlacesAStackByItsWcsCardsWithoutADatabase) {
    AnnotateViewModel& model = Model();
    Load(model, Stack());
    EXPECT_TRUE(model.HasPicture());
    EXPECT_TRUE(model.Solved());
    EXPECT_TRUE(model.CanSave());
    EXPECT_FALSE(model.NoteIsError());
    EXPECT_EQ(model.Note().toStdString(),
              "Centre RA 12h 28m, Dec +12\u00b0 42\u2032 \u00b7 2.5\u00b0 \u00d7 1.67\u00b0 \u00b7 10\u2033 per pixel");
    EXPECT_EQ(model.FileName(), "M87.fits");
    EXPECT_EQ(model.SuggestedName(), "M87_annotated.jpg");
    EXPECT_EQ(model.Picture().size(), QSize(Width, Height));
    const QList<InsetChoice*>& offered = model.InsetChoices();
    // There must be more objects than are ticked at the start, or the loop would not meet an
    // unticked one.
    ASSERT_GT(offered.size(), AnnotateViewModel::FirstChosen);
    for (qsizetype i = 0; i < offered.size(); ++i) {
        EXPECT_EQ(offered[i]->Chosen(), i < AnnotateViewModel::FirstChosen) << i;
        EXPECT_GE(offered[i]->Mark().X, 0);
        EXPECT_LT(offered[i]->Mark().X, Width);
    }
}

TEST_F(AnnotateFixture, ShowsAPictureItCannotPlace) {
    struct Case {
        const char* Name;
        bool Database;
        std::optional<PlateSolution> Found;
        const char* Note;
    };
    for (const Case& c : {Case{"no database", false, std::nullopt, AnnotateViewModel::NoDatabaseNote},
                          Case{"nothing found", true, std::nullopt, AnnotateViewModel::NotFoundNote}}) {
        // Both cases use a stack without WCS cards: with no solver there is nothing to ask, and
        // with the solver the search comes back empty. The two must give different notes.
        AnnotateViewModel& model = Model(c.Database ? std::make_shared<FixedSolver>(c.Found) : nullptr);
        Load(model, Stack(false));
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(model.HasPicture());
        EXPECT_FALSE(model.Solved());
        EXPECT_FALSE(model.CanSave());
        EXPECT_TRUE(model.NoteIsError());
        EXPECT_EQ(model.Note().toStdString(), c.Note);
        EXPECT_FALSE(model.Picture().isNull());
        EXPECT_TRUE(model.InsetChoices().isEmpty());
    }
}

TEST_F(AnnotateFixture, AFileThatDoesNotReadKeepsThePictureOnShow) {
    AnnotateViewModel& model = Model();
    Load(model, Stack());
    std::ofstream(m_dir / "broken.fits") << "not a FITS file at all";
    Load(model, m_dir / "broken.fits");
    EXPECT_TRUE(model.HasPicture());
    // The picture stays, but its solution and its offered objects go, so the old field is not
    // taken for that of the new file.
    EXPECT_FALSE(model.Solved());
    EXPECT_TRUE(model.NoteIsError());
    // Only the start is compared, since the rest of the note is the reader's own reason.
    EXPECT_TRUE(model.Note().startsWith(QStringLiteral("Could not open broken.fits: "))) << model.Note().toStdString();
    EXPECT_TRUE(model.InsetChoices().isEmpty());
    EXPECT_EQ(model.Picture().size(), QSize(Width, Height));
}

TEST_F(AnnotateFixture, ClosesUpBesideThePictureOnlyWithObjectsTicked) {
    AnnotateViewModel& model = Model();
    Load(model, Stack());
    model.SetInsetsOn(true);
    m_services.Settle();
    EXPECT_GT(model.Picture().width(), Width);
    EXPECT_EQ(model.Picture().height(), Height);
    // Index 2 puts the close-ups above or below the picture: the width returns to 900, the height
    // grows, and the lines of close-ups are called rows.
    model.SetInsetSideIndex(2);
    m_services.Settle();
    EXPECT_EQ(model.InsetLinesLabel(), "Rows");
    EXPECT_EQ(model.Picture().width(), Width);
    EXPECT_GT(model.Picture().height(), Height);
    // The insets are still switched on, but with no object ticked there is nothing to draw, so the
    // picture falls back to its plain size.
    model.ChooseAllInsets(false);
    m_services.Settle();
    EXPECT_EQ(model.Picture().size(), QSize(Width, Height));
    EXPECT_FALSE(model.InsetsNow().has_value());
}

TEST_F(AnnotateFixture, PresetsSetTheirOptionsAndLeaveTheRest) {
    AnnotateViewModel& model = Model();
    // No preset touches the zoom, so this value must still be 3 after two of them.
    model.SetInsetZoom(3);
    model.ApplyInsetPreset("minimal");
    EXPECT_EQ(model.InsetPaperIndex(), static_cast<int>(InsetPaper::Black));
    EXPECT_EQ(model.InsetShapeIndex(), static_cast<int>(InsetShape::Circle));
    EXPECT_FALSE(model.InsetFrameLine());
    EXPECT_EQ(model.InsetLinksIndex(), static_cast<int>(InsetLinks::Lines));
    EXPECT_FALSE(model.InsetLinesFree());
    EXPECT_FALSE(model.InsetHeadingOn());
    EXPECT_FALSE(model.InsetDetails());
    // Choosing a preset also switches the insets on.
    EXPECT_TRUE(model.InsetsOn());
    // Gallery must set again what minimal changed, such as the frame line and the heading, so that
    // the result does not depend on the preset chosen before.
    model.ApplyInsetPreset("gallery");
    EXPECT_EQ(model.InsetPaperIndex(), static_cast<int>(InsetPaper::Night));
    EXPECT_EQ(model.InsetShapeIndex(), static_cast<int>(InsetShape::Rounded));
    EXPECT_TRUE(model.InsetFrameLine());
    EXPECT_EQ(model.InsetLinksIndex(), static_cast<int>(InsetLinks::Numbers));
    EXPECT_TRUE(model.InsetHeadingOn());
    EXPECT_TRUE(model.InsetDetails());
    EXPECT_EQ(model.InsetZoom(), 3);
    model.ApplyInsetPreset("museum");
    EXPECT_EQ(model.InsetPaperIndex(), static_cast<int>(InsetPaper::Paper));
    // Preset names are matched with their case. "Museum" is not known and gives the Night paper
    // instead of the Paper one that "museum" has just set.
    model.ApplyInsetPreset("Museum");
    EXPECT_EQ(model.InsetPaperIndex(), static_cast<int>(InsetPaper::Night));
}

TEST_F(AnnotateFixture, NamesDefaultsAndSuggestedNames) {
    AnnotateViewModel& model = Model();
    // With no file loaded the name has no stem, and only the ending is left.
    EXPECT_EQ(model.SuggestedName(), "_annotated.jpg");
    EXPECT_EQ(model.DefaultOf("InsetZoom"), 1.6);
    EXPECT_EQ(model.DefaultOf("InsetTileSize"), 1.0);
    EXPECT_EQ(model.DefaultOf("NotesDensity"), 0.7);
    EXPECT_EQ(model.DefaultOf("NotesTextSize"), 1.0);
    // A name that is not one of this panel's sliders gives no value, which lets a caller ask
    // elsewhere.
    EXPECT_FALSE(model.DefaultOf("Zoom").has_value());
    EXPECT_EQ(model.NotesMarkColour().value("Name").toString(), "Ivory");
    const InsetStyle style = model.InsetStyleNow();
    // A fresh model matches InsetStyle's own defaults in everything but the font, which comes from
    // the notes.
    EXPECT_EQ(style, (InsetStyle{.Font = model.NotesFont().toStdString()}));
}

TEST_F(AnnotateFixture, SavesByTheExtensionThroughAPartFile) {
    AnnotateViewModel& model = Model();
    Load(model, Stack());
    struct Case {
        const char* Name;
        std::vector<unsigned char> Magic;
    };
    // The upper-case .JPG shows that the extension is read ignoring case. The first two bytes of
    // the file prove the format, which the name alone would not.
    for (const Case& c : {Case{"out.JPG", {0xFF, 0xD8}}, Case{"out.tiff", {'I', 'I'}}, Case{"out.png", {0x89, 'P'}}}) {
        model.SaveAsync(QString::fromStdString((m_dir / c.Name).string()));
        m_services.Settle();
        EXPECT_EQ(model.Note().toStdString(), std::string("Saved ") + c.Name + ".");
        std::ifstream in(m_dir / c.Name, std::ios::binary);
        std::vector<unsigned char> head(2);
        in.read(reinterpret_cast<char*>(head.data()), 2);
        EXPECT_EQ(head, c.Magic) << c.Name;
        // The picture is written under the name with .part added, and after a successful save
        // nothing may remain under it.
        EXPECT_FALSE(fs::exists(m_dir / (std::string(c.Name) + ".part")));
    }
    // The folder does not exist, so the save must end with a note that names the file, leave no
    // part file and make the model idle again.
    const fs::path nowhere = m_dir / "missing" / "out.tif";
    model.SaveAsync(QString::fromStdString(nowhere.string()));
    m_services.Settle();
    EXPECT_TRUE(model.NoteIsError());
    EXPECT_EQ(model.Note().toStdString(),
              "Could not save the picture out.tif: its folder is not there. Choose a folder that exists.");
    EXPECT_FALSE(fs::exists(nowhere.string() + ".part"));
    EXPECT_TRUE(model.Idle());
}

TEST_F(AnnotateFixture, CopiesTheFullPictureOrSaysThereIsNoClipboard) {
    AnnotateViewModel& model = Model();
    Load(model, Stack());
    QSize given;
    // The callback gets the picture and returns the size it put on the clipboard, or nullopt when
    // there is none; the note is written from that answer.
    model.CopyAsync([&](const QImage& bitmap) -> std::optional<QSize> {
        given = bitmap.size();
        return bitmap.size();
    });
    m_services.Settle();
    EXPECT_EQ(given, QSize(Width, Height));
    EXPECT_EQ(model.Note().toStdString(), "Picture copied (900 \u00d7 600) - paste it into a post or a message.");
    model.CopyAsync([](const QImage&) { return std::optional<QSize>(); });
    m_services.Settle();
    EXPECT_EQ(model.Note().toStdString(), "The clipboard is not available.");
    // A missing clipboard is told in the note but does not count as an error.
    EXPECT_FALSE(model.NoteIsError());
}

TEST_F(AnnotateFixture, RefusesWorkItsStateDoesNotAllow) {
    AnnotateViewModel& model = Model();
    model.SaveAsync(QString::fromStdString((m_dir / "early.jpg").string()));
    model.CopyAsync([](const QImage&) { return std::optional<QSize>(QSize(1, 1)); });
    // Checked before any Settle: without a picture, the save and the copy must be turned away at
    // once and not be queued.
    EXPECT_TRUE(model.Idle());
    EXPECT_TRUE(model.Note().isEmpty());
    model.LoadAsync(QString::fromStdString(Stack().string()));
    // The first load is still under way, so this one is dropped, not queued. Had it been taken,
    // the file name below would be another.
    model.LoadAsync(QStringLiteral("/no/such/file.fits"));
    m_services.Settle();
    EXPECT_EQ(model.FileName(), "M87.fits");
    EXPECT_TRUE(model.Solved());
}

TEST_F(AnnotateFixture, ClosingDropsALoadUnderWayAndEveryComposeStillInFlight) {
    AnnotateViewModel& model = Model();
    const fs::path stack = Stack();
    // Two loads, the second closed before it read: nothing of it shows, and the view is idle at once.
    Load(model, stack);
    // Not settled, so this load is still waiting when Clear comes.
    model.LoadAsync(QString::fromStdString(stack.string()));
    EXPECT_TRUE(model.CanClose());
    model.Clear();
    EXPECT_TRUE(model.Idle());
    EXPECT_FALSE(model.HasPicture());
    // Runs what the dropped load left behind, which must not bring the picture back.
    m_services.Settle();
    EXPECT_FALSE(model.HasPicture());
    EXPECT_TRUE(model.Picture().isNull());

    // A redraw composing while the picture is closed reads its own share of the display copy (the sanitizer build
    // catches a compose reading freed pixels); its result is never shown.
    Load(model, stack);
    // A weak pointer watches the copy without keeping it alive, so expired() tells whether the
    // model or a compose still holds it.
    const std::weak_ptr<const QImage> display = model.DisplayCopy();
    model.SetNotesGrid(true);
    model.Clear();
    // Clear has given up the model's share, so the one that is left belongs to the compose still
    // in flight. It ends once Settle has run that compose.
    EXPECT_FALSE(display.expired());
    m_services.Settle();
    EXPECT_TRUE(display.expired());
    EXPECT_TRUE(model.Picture().isNull());
    EXPECT_FALSE(model.HasPicture());
}

TEST_F(AnnotateFixture, SolvesAPictureWithoutWcsWhenTheDatabaseIsOpen) {
    // The solution the solver finds is the one the header of the same field would give.
    const fs::path placed = WriteStack(m_dir / "placed.fits", true);
    // Read from a second file with the same field and size, since the stack that is loaded below
    // has no WCS cards of its own.
    const std::optional<PlateSolution> solution =
        PlateSolution::FromFitsHeader(FitsReader::ReadHeaderOnly(placed).Header, Width, Height);
    ASSERT_TRUE(solution.has_value());
    auto solver = std::make_shared<FixedSolver>(solution);
    AnnotateViewModel& model = Model(solver);
    Load(model, Stack(false));
    // One load asks the solver exactly once.
    EXPECT_EQ(solver->Solves, 1);
    EXPECT_TRUE(model.Solved()) << model.Note().toStdString();
    EXPECT_FALSE(model.InsetChoices().isEmpty());
}

struct RepairCase {
    const char* Name;
    std::vector<float> Plane;
    std::vector<float> Repaired;
};

TEST(AnnotatedPicture, RepairsUnusableSamplesWithTheMedian) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN and infinite samples count as unusable. In the first case 1, 3 and 2
    // remain, their median is 2, and it fills the four gaps. With nothing usable there is no
    // median, and the plane stays as it was.
    const std::vector<RepairCase> cases{
        {"bad samples", {1, 0, 3, -2, nan, 2, inf}, {1, 2, 3, 2, 2, 2, 2}},
        {"nothing usable", {0, -1, 0}, {0, -1, 0}},
        {"all usable", {4, 5}, {4, 5}},
    };
    for (const RepairCase& c : cases) {
        std::vector<float> plane = c.Plane;
        AnnotatedPicture::RepairPlane(plane);
        // NaN is not equal to itself, so a NaN left in the plane would also fail this comparison.
        EXPECT_EQ(plane, c.Repaired) << c.Name;
    }
    // An empty plane must pass through without a median being looked up.
    std::vector<float> empty;
    AnnotatedPicture::RepairPlane(empty);
    EXPECT_TRUE(empty.empty());
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// Under night vision the picture on screen is red only; what is saved is never mapped.
TEST(AnnotateNightVision, MapsOnlyThePictureOnScreen) {
    testing::ManualServices services;
    AsyncRunner runner{services.Services()};
    const NightVision night{true};
    const testing::TempDir dir;
    AnnotateViewModel model({.Runner = runner, .Night = night});
    testing::WritePlacedStack(dir / "M87.fits", 300, 200);
    model.LoadAsync(QString::fromStdString((dir / "M87.fits").string()));
    services.Settle();
    ASSERT_TRUE(model.Solved());
    // Converted to a known format so that each pixel can be read as red, green and blue.
    const QImage shown = model.Picture().convertToFormat(QImage::Format_ARGB32);
    bool coloured = false;
    for (int y = 0; y < shown.height() && !coloured; ++y) {
        for (int x = 0; x < shown.width() && !coloured; ++x) {
            // One pixel with any green or blue is enough to fail, and both loops stop there.
            coloured = qGreen(shown.pixel(x, y)) != 0 || qBlue(shown.pixel(x, y)) != 0;
        }
    }
    EXPECT_FALSE(coloured);
    const QImage full = *model.FullPicture();
    // The middle of the 300 × 200 picture. Either green or blue above 0 proves that the red
    // mapping was not applied to the copy meant for saving.
    const QRgb sky = full.pixel(150, 100);
    EXPECT_GT(qGreen(sky) + qBlue(sky), 0) << "the full picture keeps its colours for saving";
}

} // namespace
} // namespace halvorn::app
