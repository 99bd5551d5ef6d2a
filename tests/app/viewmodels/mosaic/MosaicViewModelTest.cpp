/*
 * Drives the mosaic window's model from loading panel files to stitching, trimming, saving,
 * reopening a recipe and handing the result to the editor or a workflow step. The panels are cut
 * from a generated sky into a temporary folder, and the model's background jobs and posted
 * callbacks wait in ManualServices until a test runs them. A check placed before Settle therefore
 * sees what a call does at once, and one placed after it sees what the finished job left behind.
 * Most tests open a model with two overlapping panels, start an action, settle, and then compare
 * the status line, the counters and the files on disk.
 */
#include "../ManualServices.h"

#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/PictureSolver.h"
#include "stores/MosaicRecipes.h"
#include "support/MosaicSky.h"
#include "support/StackHalves.h"
#include "support/TempDir.h"
#include "viewmodels/editor/EditorGradient.h"
#include "viewmodels/mosaic/MosaicViewModel.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ManualServices;
using halvorn::testing::MosaicSky;
using halvorn::testing::PanelWidth;
using halvorn::testing::SkyWidth;
using halvorn::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The sky is built on the first call and shared by the tests that run after it in the same
// process. It is const, so one test cannot change the picture another one cuts its panels from.
const MosaicSky& Sky() {
    static const MosaicSky sky;
    return sky;
}

// Members are initialised in the order they are declared, so m_dir must stay above m_a and m_b,
// whose initialisers write into it. The models are locals of the test bodies and are destroyed
// before the fixture, which keeps m_services and the folder alive for as long as a model needs
// them.
class MosaicViewModelTest : public ::testing::Test {
protected:
    // The second panel starts at SkyWidth - PanelWidth, yet the two still overlap: the click test
    // further down finds x = 480 of the mosaic inside both.
    MosaicViewModelTest()
        : m_a(Sky().Panel(m_dir, "a.fits", 0, 0, 0, 1)),
          m_b(Sky().Panel(m_dir, "b.fits", SkyWidth - PanelWidth, 2, 0.02f, 2)) {}

    // Opens a model on the fixture's folder. The scratch folder is overwritten whatever the setup
    // brings, so nothing lands outside the temporary directory. Files named in the setup are not
    // loaded yet when this returns; the caller settles first. The solver is passed as a plain
    // pointer, so it has to be declared before the model and outlive it.
    std::unique_ptr<MosaicViewModel> Open(MosaicSetup setup = {}, const PictureSolver* solver = nullptr) {
        setup.ScratchFolder = m_dir.Path();
        MosaicServices services{.Sources = {.Pictures = {}, .Solver = solver},
                                .Recipes = MosaicRecipes(m_dir.Path() / "mosaics"),
                                .Culture = NumberCulture::Invariant()};
        return std::make_unique<MosaicViewModel>(std::move(setup), std::move(services), m_services.Services());
    }
    // Settling here runs the load and the layout plan to their end, so callers start from an idle
    // model with a as panel 0 and b as panel 1.
    std::unique_ptr<MosaicViewModel> OpenWithPanels() {
        MosaicSetup setup;
        setup.StartFiles = {m_a, m_b};
        auto model = Open(std::move(setup));
        m_services.Settle();
        return model;
    }
    // Lists the folder through a store of its own rather than the model's, so the tests see what
    // has reached the disk and not what the model remembers.
    std::vector<MosaicRecipe> Recipes() const { return MosaicRecipes(m_dir.Path() / "mosaics").List(); }

    TempDir m_dir;
    ManualServices m_services;
    std::string m_a;
    std::string m_b;
};

// Follows the plain path once: start files are loaded and planned without a call, the stitch is
// asked for, and its recipe is on disk by the time everything has settled.
TEST_F(MosaicViewModelTest, StartFilesArePlannedAndStitchedIntoARecipe) {
    auto model = OpenWithPanels();
    ASSERT_EQ(model->PanelCount(), 2);
    EXPECT_FALSE(model->Busy());
    EXPECT_THAT(model->Status().toStdString(), StartsWith("Ready to stitch: 2 panels · Canvas "));
    EXPECT_THAT(model->LayoutSummary().toStdString(), HasSubstr("° (1.50″/px)"));
    EXPECT_TRUE(model->ViewingLayout());
    EXPECT_TRUE(model->CanStitch());
    EXPECT_EQ(model->PanelRows().at(0).toMap().value("FileName").toString(), "a.fits");
    EXPECT_THAT(model->PanelSolveBadge(0).toStdString(), StartsWith("RA "));
    EXPECT_THAT(model->Panels()[0].DistanceNote, HasSubstr("° from #2"));

    // The busy flag and the status change inside the call, before any job has run, so the window
    // can lock its buttons at once.
    model->Stitch();
    EXPECT_TRUE(model->Busy());
    EXPECT_EQ(model->Status(), QStringLiteral("Stitching mosaic…"));
    m_services.Settle();
    EXPECT_FALSE(model->Busy());
    EXPECT_THAT(model->Status().toStdString(), StartsWith("Mosaic complete: 2 panels"));
    ASSERT_TRUE(model->HasResult());
    EXPECT_FALSE(model->ViewingLayout());
    EXPECT_TRUE(model->CanSave());

    // The recipe has to be enough to repeat the stitch, so it is compared with the model: the same
    // id, the panel paths in row order and the width of the mosaic shown.
    const std::vector<MosaicRecipe> recipes = Recipes();
    ASSERT_EQ(recipes.size(), 1u);
    EXPECT_EQ(recipes[0].Id, model->RecipeId());
    EXPECT_EQ(recipes[0].Panels, (std::vector<std::string>{m_a, m_b}));
    EXPECT_EQ(recipes[0].Width, model->PreviewWidth());
    EXPECT_EQ(recipes[0].Options.MaxOutputDimension, 10000);
    // The picture keeps the mosaic's proportions, so just its longer side is fixed. A mosaic wider
    // than tall gives a card 480 wide and less than 480 high.
    const QImage preview(
        QString::fromStdString(MosaicRecipes(m_dir.Path() / "mosaics").PreviewOf(recipes[0].Id).string()));
    EXPECT_EQ(std::max(preview.width(), preview.height()), 480) << "the card's picture";
}

// No file of the recipes' folder is a part file left behind.
bool NoPartFiles(const fs::path& folder) {
    // With an error code the iterator of a missing folder is the end iterator instead of an
    // exception, so a folder that was never created counts as holding no part files.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        // extension() returns the last suffix alone, so a name such as "card.png.part" is caught
        // as well.
        if (entry.path().extension() == ".part")
            return false;
    }
    return true;
}

// The stitch's end is shown at once; the recipe's card picture is scaled, encoded and written by a worker after it,
// and only then is the recipe announced as saved, whole and with its picture.
TEST_F(MosaicViewModelTest, TheRecipeAndItsPictureAreWrittenByAWorkerAfterTheStitchShows) {
    // The steps are run by hand here because Settle would go straight through the recipe's write
    // and hide the moment between the stitch's end and the save.
    auto model = OpenWithPanels();
    int saved = 0;
    QObject::connect(model.get(), &MosaicViewModel::RecipeSaved, [&] { ++saved; });
    model->Stitch();
    m_services.RunBackground(); // the stitch
    m_services.RunPosted();     // its end on the UI thread
    ASSERT_TRUE(model->HasResult());
    EXPECT_THAT(model->Status().toStdString(), StartsWith("Mosaic complete: 2 panels"));
    // At this point the write is queued but has not run: the model says it is saving, while the
    // folder does not exist yet and no signal has been sent.
    EXPECT_TRUE(model->SavingRecipe());
    EXPECT_TRUE(Recipes().empty()) << "the UI thread wrote the recipe itself";
    EXPECT_FALSE(fs::exists(m_dir / "mosaics")) << "nothing is written on the UI thread";
    EXPECT_EQ(saved, 0);

    // Settling now runs the write and then its posted end, which clears SavingRecipe and emits
    // RecipeSaved once.
    m_services.Settle();
    EXPECT_FALSE(model->SavingRecipe());
    EXPECT_EQ(saved, 1);
    const std::vector<MosaicRecipe> recipes = Recipes();
    ASSERT_EQ(recipes.size(), 1u);
    EXPECT_EQ(recipes[0].Id, model->RecipeId());
    const QImage card(
        QString::fromStdString(MosaicRecipes(m_dir.Path() / "mosaics").PreviewOf(recipes[0].Id).string()));
    // The earlier test expects 480 for the same side, so the two together tie CardSide to that
    // number; changing the constant means changing that test too.
    EXPECT_EQ(std::max(card.width(), card.height()), MosaicRecipeWriter::CardSide);
    EXPECT_TRUE(NoPartFiles(m_dir / "mosaics"));
}

// A stitch that ends while the previous recipe is still being written waits for that write, and its recipe is the
// last one written; only its end is announced. One still waiting when the window goes is written then.
TEST_F(MosaicViewModelTest, ANewerRecipeWaitsForTheWriteUnderWayAndIsTheLastWritten) {
    // Both rounds run up to the same point, with one recipe written and a second one waiting. They
    // differ in whether the window is still there when the first write's end arrives.
    for (const bool closeWhileWaiting : {false, true}) {
        SCOPED_TRACE(closeWhileWaiting ? "closed while it waits" : "left open");
        // Both rounds share the fixture's folder. A recipe left by the first would be counted in
        // the second and break the checks for exactly one.
        fs::remove_all(m_dir / "mosaics");
        auto model = OpenWithPanels();
        int saved = 0;
        QObject::connect(model.get(), &MosaicViewModel::RecipeSaved, [&] { ++saved; });
        model->Stitch();
        m_services.RunBackground();
        m_services.RunPosted();
        // Order matters from here: the stitch ran in the first background pass, its posted end
        // queued the write, and this second pass performs it. Holding the posted queue then leaves
        // the file on disk while the model still believes the write is running.
        m_services.RunBackground(); // the first recipe is written...
        m_services.HoldPosted();    // ...and its end has not reached the UI thread yet
        ASSERT_EQ(Recipes().size(), 1u);
        // Remembered from disk so that it can be shown later that the second stitch has not yet
        // touched the file.
        const double firstFeather = Recipes()[0].Options.FeatherFraction;

        // 30 percent is stored as the fraction 0.30, the mark by which the last recipe is
        // recognised at the end of the round.
        model->StitchOptions().SetFeatherPercent(30);
        model->Stitch();
        // Callbacks posted after the hold still run, which is why the second stitch can finish and
        // show its status although the first write's end is held back.
        m_services.Settle();
        ASSERT_THAT(model->Status().toStdString(), StartsWith("Mosaic complete: 2 panels"));
        // The second recipe waits inside the model and not in the job queue. Were it queued here,
        // two workers could write the same recipe's files at once.
        EXPECT_EQ(m_services.PendingJobs(), 0u) << "a second write while the first one runs";
        EXPECT_DOUBLE_EQ(Recipes().at(0).Options.FeatherFraction, firstFeather);
        EXPECT_TRUE(model->SavingRecipe());

        if (closeWhileWaiting) {
            // The model goes while a recipe waits and before the held callback is released. The
            // waiting recipe must still be written, and the late callback must cope with a window
            // that no longer exists.
            model.reset();
            m_services.ReleaseHeld();
            m_services.Settle();
        } else {
            // Releasing the first write's end lets the model start the waiting one; settling
            // carries that through to its own announcement.
            m_services.ReleaseHeld();
            m_services.Settle();
            EXPECT_FALSE(model->SavingRecipe());
            EXPECT_EQ(saved, 1) << "the overtaken write's end is not announced";
        }
        const std::vector<MosaicRecipe> recipes = Recipes();
        ASSERT_EQ(recipes.size(), 1u) << "the window keeps one recipe";
        EXPECT_DOUBLE_EQ(recipes[0].Options.FeatherFraction, 0.30);
        EXPECT_TRUE(fs::exists(MosaicRecipes(m_dir.Path() / "mosaics").PreviewOf(recipes[0].Id)));
        EXPECT_TRUE(NoPartFiles(m_dir / "mosaics"));
    }
}

// Files added while panels load (or any other job runs) are read after it, in their order, each once.
TEST_F(MosaicViewModelTest, FilesAddedWhileALoadRunsAreReadAfterIt) {
    // The third panel starts halfway between the other two, so it joins the same layout and all
    // three can be planned together.
    const std::string c = Sky().Panel(m_dir, "c.fits", (SkyWidth - PanelWidth) / 2, 0, 0.01f, 3);
    auto model = Open();
    // The first call starts a load at once, so the next two calls find the model busy and their
    // files have to wait.
    model->AddFiles(std::vector<std::string>{m_a});
    ASSERT_TRUE(model->Busy());
    model->AddFiles(std::vector<std::string>{m_b});
    // b is asked for twice while the load of a runs. Four paths are given in all, a, b, b and c,
    // and three panels come of them.
    model->AddFiles(std::vector<std::string>{m_b, c});
    // Rows appear when a load ends, not when it starts.
    EXPECT_EQ(model->PanelCount(), 0);
    m_services.Settle();
    EXPECT_FALSE(model->Busy());
    ASSERT_EQ(model->PanelCount(), 3);
    EXPECT_EQ(model->Panels()[0].Panel->Path, m_a);
    EXPECT_EQ(model->Panels()[1].Panel->Path, m_b);
    EXPECT_EQ(model->Panels()[2].Panel->Path, c);
    EXPECT_THAT(model->Status().toStdString(), StartsWith("Ready to stitch: 3 panels"));

    // During a stitch too: the file is read once the stitch has ended.
    model->RemovePanel(2);
    // Whatever the removal set going is finished first, so that the busy state checked below
    // belongs to the stitch.
    m_services.Settle();
    model->Stitch();
    ASSERT_TRUE(model->Busy());
    // c was removed above, so it counts as new again: a repeat is judged by the panels present,
    // not by the files once seen.
    model->AddFiles(std::vector<std::string>{c});
    m_services.Settle();
    EXPECT_EQ(model->PanelCount(), 3);
    EXPECT_FALSE(model->Busy());
}

// Saves twice, once to a free name and once to a name held by a folder. The upper-case suffix of
// the first is still taken as FITS.
TEST_F(MosaicViewModelTest, SavesFitsWithTheCanvasSolutionAndKeepsTheFileWhenAWriteFails) {
    auto model = OpenWithPanels();
    model->Stitch();
    m_services.Settle();
    const fs::path out = m_dir / "m.FITS";
    model->SaveResult(QString::fromStdString(out.string()));
    // The save writes the window's own mosaic: while it runs, the panels and the mosaic stay as they are.
    ASSERT_TRUE(model->Busy());
    // Neither call is queued for later: the panels and the result must be the same right after
    // them, since the job is working on that very mosaic.
    model->RemovePanel(0);
    model->ClearPanels();
    EXPECT_EQ(model->PanelCount(), 2);
    EXPECT_TRUE(model->HasResult());
    m_services.Settle();
    EXPECT_EQ(model->Status(), QStringLiteral("Saved mosaic to m.FITS."));
    // The file is read back instead of trusting the status, so its size and header are what was
    // really written.
    const FitsImage saved = FitsReader::Read(out);
    EXPECT_EQ(saved.Width, model->PreviewWidth());
    EXPECT_EQ(saved.Header.at("OBJECT"), "Mosaic (2 panels)");
    // CD1_1 belongs to the standard FITS matrix that maps pixels to the sky; finding it shows that
    // the canvas's solution went into the header.
    EXPECT_TRUE(saved.Header.contains("CD1_1"));
    EXPECT_FALSE(fs::exists(m_dir / "m.FITS.part"));

    // A folder in the way cannot be replaced by the written file, even for root.
    fs::create_directories(m_dir / "taken.fits" / "kept");
    model->SaveResult(QString::fromStdString((m_dir / "taken.fits").string()));
    m_services.Settle();
    EXPECT_EQ(model->Status().toStdString(), "Could not save the mosaic taken.fits: something of that name is in the "
                                             "way. Choose another name or folder.");
    EXPECT_TRUE(model->StatusIsError());
    // A failed save must leave what stood under the name as it was, and must also take its own
    // part file away.
    EXPECT_TRUE(fs::exists(m_dir / "taken.fits" / "kept"));
    EXPECT_FALSE(fs::exists(m_dir / "taken.fits.part"));
}

// The first bytes of a file: what was written, whatever its name says.
std::string Magic(const fs::path& path, std::size_t count) {
    // A file that is missing or shorter than count leaves the rest of the string as zero bytes.
    // The comparison then fails with the case's name instead of throwing.
    std::ifstream file(path, std::ios::binary);
    std::string bytes(count, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

// The suffix picks the format and the flag picks the kind of TIFF: "m.tif" without it is rendered,
// "f.tif" with it is linear. The flag is also set for "m.fts", which still comes out as FITS.
TEST_F(MosaicViewModelTest, TheNameAndTheChosenTypeSayWhatIsWritten) {
    auto model = OpenWithPanels();
    model->Stitch();
    m_services.Settle();
    // Magic is the start the written file must have, and Status is the text shown while the save
    // runs, not the one left at its end.
    struct Case {
        std::string Name;
        bool LinearTiff;
        std::string Magic;
        std::string Status;
    };
    const std::vector<Case> cases = {
        {"m.jpg", false, "\xFF\xD8", "Stretching and saving 16-bit/8-bit mosaic image…"},
        {"m.tif", false, "II*", "Stretching and saving 16-bit/8-bit mosaic image…"},
        {"f.tif", true, "II*", "Writing 32-bit linear TIFF mosaic…"},
        {"m.png", false, "\x89PNG", "Stretching and saving 16-bit/8-bit mosaic image…"},
        {"m.fts", true, "SIMPLE", "Writing 32-bit linear FITS mosaic with WCS headers…"},
    };
    for (const Case& test : cases) {
        // The text of the running save has been replaced by the time Settle returns, so each
        // change is collected as it happens and searched afterwards.
        std::vector<std::string> statuses;
        const QMetaObject::Connection watch = QObject::connect(
            model.get(), &MosaicViewModel::StatusChanged, [&] { statuses.push_back(model->Status().toStdString()); });
        model->SaveResult(QString::fromStdString((m_dir / test.Name).string()), test.LinearTiff);
        m_services.Settle();
        // The slot holds a reference to this round's list, so it has to be disconnected before the
        // list goes out of scope; otherwise the next save would write into a dead vector.
        QObject::disconnect(watch);
        EXPECT_EQ(model->Status().toStdString(), "Saved mosaic to " + test.Name + ".") << test.Name;
        EXPECT_EQ(Magic(m_dir / test.Name, test.Magic.size()), test.Magic) << test.Name;
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), test.Status), statuses.end()) << test.Name;
    }
    // The linear TIFF holds 32-bit samples, the rendered one 16-bit words: the float file is twice the size.
    EXPECT_GT(fs::file_size(m_dir / "f.tif"), fs::file_size(m_dir / "m.tif") * 3 / 2);
}

// An add succeeds or fails as a whole: a is a good panel and comes first, yet it is not kept when
// the file after it cannot be read.
TEST_F(MosaicViewModelTest, AFileThatIsNoPictureFailsTheAddAndAddsNothing) {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the model looks for it.
    std::ofstream(m_dir / "notes.fits") << "not a picture at all";
    auto model = Open();
    model->AddFiles(std::vector<std::string>{m_a, (m_dir / "notes.fits").string()});
    m_services.Settle();
    EXPECT_EQ(model->PanelCount(), 0);
    EXPECT_TRUE(model->StatusIsError());
    EXPECT_THAT(model->Status().toStdString(), StartsWith("Loading mosaic panels failed: "));
    EXPECT_FALSE(model->Busy());
}

TEST_F(MosaicViewModelTest, OneJobAtATimeAndCancelEndsIt) {
    auto model = OpenWithPanels();
    model->Stitch();
    model->PlanLayout(); // dropped: the stitch runs
    // The stitch is still queued when it is cancelled, so settling runs it into the cancellation.
    // That is a normal end: the status says so, but not as an error, and no result is kept.
    model->CancelJob();
    m_services.Settle();
    EXPECT_EQ(model->Status(), QStringLiteral("Cancelled."));
    EXPECT_FALSE(model->StatusIsError());
    EXPECT_FALSE(model->HasResult());
    EXPECT_FALSE(model->Busy());
}

TEST_F(MosaicViewModelTest, RepeatsAndRemovalsKeepTheRowsAndDropTheResult) {
    auto model = OpenWithPanels();
    // a is already a row and "gone.fits" does not exist. Both are dropped inside the call, so no
    // load is started for them.
    model->AddFiles(std::vector<std::string>{m_a, (m_dir / "gone.fits").string()});
    EXPECT_FALSE(model->Busy()) << "nothing new to read";
    model->Stitch();
    m_services.Settle();
    ASSERT_TRUE(model->HasResult());
    // The result goes at once, before anything has settled, because it shows a panel that is no
    // longer in the list.
    model->RemovePanel(0);
    EXPECT_FALSE(model->HasResult());
    m_services.Settle();
    EXPECT_EQ(model->PanelCount(), 1);
    EXPECT_EQ(model->Panels()[0].Panel->Path, m_b);
    EXPECT_THAT(model->LayoutSummary().toStdString(), StartsWith("1 panel · "));
    // Stitching the one panel left is a way to put some text on the status line; without it the
    // empty status checked after ClearPanels would prove nothing.
    model->Stitch();
    m_services.Settle();
    ASSERT_FALSE(model->Status().isEmpty());
    model->ClearPanels();
    EXPECT_EQ(model->PanelCount(), 0);
    EXPECT_EQ(model->LayoutSummary(), QStringLiteral("No panels loaded yet."));
    EXPECT_EQ(model->Status(), QString()) << "nothing is said of the panels gone";
}

TEST_F(MosaicViewModelTest, ARecipeIsStitchedAgainOrNamesItsMissingPanels) {
    {
        // The first window lives in its own block, so it is gone and its recipe written before the
        // folder is read for the second.
        auto first = OpenWithPanels();
        first->Stitch();
        m_services.Settle();
    }
    MosaicSetup again;
    // A setup with a recipe loads the panels and stitches them without a call to Stitch, which is
    // why a result is expected after settling alone.
    again.Recipe = Recipes().at(0);
    auto model = Open(again);
    m_services.Settle();
    EXPECT_TRUE(model->HasResult());
    EXPECT_EQ(model->RecipeId(), again.Recipe->Id);
    // The reopened window keeps the recipe's id, so its save lands on the same entry. A new id
    // would leave two recipes here.
    EXPECT_EQ(Recipes().size(), 1u) << "the same recipe is replaced";

    MosaicRecipe missing = *again.Recipe;
    // The missing files stand between the good ones, so the message has to gather their names from
    // the whole list and the two present panels have to close up into rows 0 and 1.
    missing.Panels = {m_a, (m_dir / "x.fits").string(), m_b, (m_dir / "y.fits").string()};
    MosaicSetup partial;
    partial.Recipe = missing;
    auto left = Open(partial);
    m_services.Settle();
    // With panels missing, the stitch does not start by itself. The ones found are loaded and the
    // choice is left to the user, so this is a notice and not an error.
    EXPECT_FALSE(left->HasResult());
    EXPECT_EQ(left->PanelCount(), 2);
    EXPECT_EQ(left->Status(), QStringLiteral("2 of the 4 panels are not there any more (x.fits, y.fits): add them "
                                             "again, or stitch the ones that are left."));
    EXPECT_FALSE(left->StatusIsError());
}

TEST_F(MosaicViewModelTest, RecipeTitlesAndWorkflowNames) {
    auto model = OpenWithPanels();
    // The generated panels carry no OBJECT: their titles are their file names.
    EXPECT_EQ(model->RecipeTitle(), "a + b");
    // A name taken from a file is good enough for a title but is not passed on as a target, so
    // this list stays empty.
    EXPECT_TRUE(model->WorkflowTargetNames().empty());
    std::vector<std::string> asked;
    MosaicSetup setup;
    setup.StartFiles = {m_a, m_b};
    setup.OpenWorkflow = [&](const std::vector<std::string>& names) {
        asked = names;
        // The list handed over is expected to be empty, which would look the same as no call at
        // all. The extra word tells the two apart.
        asked.push_back("asked");
    };
    auto opener = Open(setup);
    m_services.Settle();
    EXPECT_TRUE(opener->CanOpenWorkflow());
    opener->OpenMosaicWorkflow();
    EXPECT_EQ(asked, std::vector<std::string>{"asked"});
}

// A setup with a StepResult opens the window in fine-tune mode: the mosaic is given instead of
// stitched, and Apply is the way it goes back.
TEST_F(MosaicViewModelTest, FineTuneOpensOnTheStepsMosaicAndHandsItBackOnce) {
    auto normal = OpenWithPanels();
    normal->Stitch();
    m_services.Settle();
    int calls = 0;
    std::vector<std::vector<float>> handed;
    std::vector<MosaicPanelTrim> handedTrims;
    MosaicSetup setup;
    // The step's result is taken from a real stitch, so the planes handed back later can be
    // compared with the untrimmed ones.
    setup.StepResult = *normal->Result();
    setup.StepOptions.FeatherFraction = 0.3;
    setup.Apply = [&](const std::vector<std::vector<float>>& planes, const std::vector<MosaicPanelTrim>& trims) {
        ++calls;
        handed = planes;
        handedTrims = trims;
    };
    auto tune = Open(std::move(setup));
    // The mosaic is there at once; its preview is made on the pool, the trims waiting for it.
    EXPECT_TRUE(tune->HasResult());
    EXPECT_TRUE(tune->Busy());
    // The first panel's trims stay locked until the preview is there, since a trim has nothing to
    // be shown on before that.
    EXPECT_FALSE(tune->CanTweakSelectedPanel());
    m_services.Settle();
    EXPECT_FALSE(tune->Busy());
    EXPECT_TRUE(tune->CanTweakSelectedPanel());
    EXPECT_EQ(tune->Mode(), QStringLiteral("fine-tune"));
    EXPECT_FALSE(tune->ViewingLayout());
    EXPECT_TRUE(tune->HasResult());
    EXPECT_EQ(tune->PanelCount(), 2);
    EXPECT_EQ(tune->SelectedPanelIndex(), 0);
    EXPECT_GT(tune->PreviewPicture().Width, 0);
    // The step's options fill the sliders: a fraction of 0.3 is shown as 30 percent.
    EXPECT_EQ(tune->StitchOptions().FeatherPercent(), 30);
    tune->SetPanelContrast(25);
    m_services.Settle();
    // The apply button, then the close: the mosaic goes back once, recomposed with the trim.
    tune->ApplyToWorkflow();
    // The second call comes before the first has settled and the third after it, so both a running
    // and a finished hand-back have to refuse another one.
    tune->ApplyToWorkflow();
    m_services.Settle();
    tune->ApplyToWorkflow();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(tune->AppliedToWorkflow());
    EXPECT_NE(handed, normal->Result()->Planes);
    // Two panels are in the mosaic but one trim is handed over: the list holds the trimmed panel
    // alone. The slider's 25 arrives as 0.25.
    ASSERT_EQ(handedTrims.size(), 1u);
    EXPECT_DOUBLE_EQ(handedTrims[0].Contrast, 0.25);
    // The stitch above has already written a recipe, so the count is compared with itself before
    // and after, not with zero.
    const std::size_t before = Recipes().size();
    tune->SaveRecipe();
    EXPECT_EQ(Recipes().size(), before) << "fine-tune mode keeps no recipes";
}

// The gradient block is the editor's gradient model: what the window sets there is what the stitcher is given, and
// a fine-tuned step's options show in it.
TEST_F(MosaicViewModelTest, ThePanelGradientBlockIsTheEditorsGradientModel) {
    auto model = Open();
    // The block belongs to the model's settings and is used by reference, so what is set on it
    // shows in BuildOptions without being copied back.
    EditorGradient& gradient = model->StitchOptions().PanelGradient();
    EXPECT_EQ(gradient.Degree(), 2) << "panels start at a curved fit";
    EXPECT_EQ(gradient.DefaultOf(QStringLiteral("GradientDegree")), 2.0);
    EXPECT_EQ(gradient.DefaultOf(QStringLiteral("GradientSmoothing")), 0.3);
    int changes = 0;
    QObject::connect(&model->StitchOptions(), &MosaicStitchSettings::Changed, [&] { ++changes; });
    // Five setters, each with a new value, must give five Changed signals; one that stayed silent
    // would leave the window unaware of the edit.
    gradient.SetMethodIndex(2);
    gradient.SetDegree(5.5);
    gradient.SetSmoothing(0.7);
    gradient.SetDivide(true);
    gradient.SetLocal(true);
    EXPECT_EQ(changes, 5);
    // BuildOptions returns a snapshot. The switch to another method below does not reach this
    // object, so the options are built again there.
    MosaicOptions options = model->BuildOptions();
    EXPECT_EQ(options.PanelGradientMethod, GradientMethod::SampleFree);
    EXPECT_EQ(options.PanelGradientDegree, 6) << "5.5 rounds to the even 6";
    EXPECT_DOUBLE_EQ(options.PanelGradientSmoothing, 0.7);
    EXPECT_TRUE(options.PanelGradientDivide);
    EXPECT_TRUE(options.PanelGradientLocal);
    // The degree is 6 when the method changes, and index 1 allows 4 at most. The setting itself is
    // lowered, so the window and the stitcher agree on 4.
    gradient.SetMethodIndex(1);
    EXPECT_EQ(gradient.Degree(), 4) << "the AI model's maximum lowers the degree";
    EXPECT_EQ(model->BuildOptions().PanelGradientMethod, GradientMethod::Ai);
    EXPECT_EQ(model->BuildOptions().PanelGradientDegree, 4);

    auto normal = OpenWithPanels();
    normal->Stitch();
    m_services.Settle();
    MosaicSetup setup;
    setup.StepResult = *normal->Result();
    setup.StepOptions.PanelGradientMethod = GradientMethod::SampleFree;
    // 5 is above what index 1 allows but not above what SampleFree does, so it has to come through
    // unchanged; applying the method after the degree could lower it.
    setup.StepOptions.PanelGradientDegree = 5;
    setup.StepOptions.PanelGradientDivide = true;
    setup.Apply = [](const std::vector<std::vector<float>>&, const std::vector<MosaicPanelTrim>&) {};
    auto tune = Open(std::move(setup));
    EXPECT_EQ(tune->StitchOptions().PanelGradient().MethodIndex(), 2);
    EXPECT_EQ(tune->StitchOptions().PanelGradient().Degree(), 5);
    EXPECT_TRUE(tune->StitchOptions().PanelGradient().Divide());
}

// Closing while idle hands the trimmed mosaic back; closing while a job runs cancels the job and applies nothing.
TEST_F(MosaicViewModelTest, ClosingAFineTuneHandsTheTrimmedMosaicBackOnlyWhenIdle) {
    auto normal = OpenWithPanels();
    normal->Stitch();
    m_services.Settle();
    // The same steps run twice, and the second time a save is under way when the window closes.
    for (const bool busy : {false, true}) {
        int calls = 0;
        std::vector<std::vector<float>> handed;
        MosaicSetup setup;
        setup.StepResult = *normal->Result();
        setup.Apply = [&](const std::vector<std::vector<float>>& planes, const std::vector<MosaicPanelTrim>&) {
            ++calls;
            handed = planes;
        };
        auto tune = Open(std::move(setup));
        m_services.Settle(); // its preview, made on the pool
        tune->SetPanelBrightness(busy ? 35 : 25);
        m_services.Settle();
        if (busy) {
            // The trim has not been worked into the full-size planes yet, so this save is a job
            // that is still pending when CloseWindow is called.
            tune->SaveResult(QString::fromStdString((m_dir / "f.fits").string()));
            ASSERT_TRUE(tune->Busy());
        }
        tune->CloseWindow();
        m_services.Settle();
        if (busy) {
            EXPECT_EQ(calls, 0) << "closed during a job: nothing goes back";
            EXPECT_FALSE(tune->AppliedToWorkflow());
            EXPECT_FALSE(tune->Busy());
        } else {
            EXPECT_EQ(calls, 1) << "closed idle";
            // Comparing with the untrimmed planes shows that closing recomposes first; the planes
            // the window was opened with would be equal to them.
            EXPECT_NE(handed, normal->Result()->Planes) << "the trim is in what went back";
            tune->CloseWindow();
            m_services.Settle();
            EXPECT_EQ(calls, 1) << "handed back once";
        }
        // Clears the trim on the first panel so that the next round starts from an untrimmed one.
        normal->Panels()[0].Panel->ResetTrim();
    }
}

TEST_F(MosaicViewModelTest, ATrimShowsOnTheLivePreviewAndNeverAStaleOne) {
    auto model = OpenWithPanels();
    model->Stitch();
    m_services.Settle();
    // A copy, kept so that the live preview can be compared with it after the model has replaced
    // its own picture.
    const PreviewImage stitched = model->PreviewPicture();
    ASSERT_GT(stitched.Width, 0);
    // After a plain stitch no panel is selected, so the sliders have nothing to act on until
    // SelectPanel is called.
    EXPECT_FALSE(model->CanTweakSelectedPanel());
    model->SelectPanel(1);
    EXPECT_TRUE(model->CanTweakSelectedPanel());
    // Labels count from one: index 1 is shown as "#2", followed by the file name without its
    // suffix.
    EXPECT_EQ(model->SelectedPanelLabel(), QStringLiteral("#2  b"));
    EXPECT_TRUE(model->ShowPanelOutline());

    model->SetPanelBrightness(40);
    EXPECT_FALSE(model->ShowPanelOutline()) << "the panel's own pixels are shown while it is trimmed";
    model->SetPanelBrightness(60); // while the first render waits: it is dropped, not shown
    m_services.Settle();
    // Two slider moves give one render that is shown and one that is dropped. A render made for 40
    // must not replace the picture after the slider has reached 60.
    EXPECT_EQ(model->Counters().RealtimeRenders, 1);
    EXPECT_EQ(model->Counters().RealtimeDropped, 1);
    EXPECT_NE(model->PreviewPicture().Pixels, stitched.Pixels);
    EXPECT_DOUBLE_EQ(model->Panels()[1].Panel->Brightness, 0.6);
    EXPECT_TRUE(model->SelectedPanelHasTrim());

    // The full-size picture is recomposed with the trim before it is saved, once.
    const std::vector<std::vector<float>> before = model->Result()->Planes;
    model->SaveResult(QString::fromStdString((m_dir / "t.fits").string()));
    m_services.Settle();
    EXPECT_EQ(model->Counters().Recomposes, 1);
    EXPECT_EQ(model->Status(), QStringLiteral("Saved mosaic to t.fits."));
    EXPECT_NE(model->Result()->Planes, before);
    model->SaveResult(QString::fromStdString((m_dir / "u.fits").string()));
    m_services.Settle();
    // The second save finds the full-size planes up to date with the trims, so the counter stays
    // at 1 and the slow step is not repeated.
    EXPECT_EQ(model->Counters().Recomposes, 1) << "nothing changed since";
    const std::vector<MosaicRecipe> recipes = Recipes();
    ASSERT_FALSE(recipes.empty());
    const auto& trims = recipes[0].Options.PanelTrims;
    // The trims may be absent, so their presence is tested before their count; in the other order
    // a recipe without trims would be dereferenced.
    ASSERT_TRUE(trims && trims->size() == 1);
    EXPECT_DOUBLE_EQ(trims->at(0).Brightness, 0.6);

    model->ResetSelectedPanelTrim();
    EXPECT_EQ(model->PanelBrightness(), 0);
    EXPECT_FALSE(model->SelectedPanelHasTrim());
}

// A trim is set but not yet worked into the full-size planes, so opening the editor has to
// recompose first and send its signal afterwards.
TEST_F(MosaicViewModelTest, TheEditorGetsACopyOfTheTrimmedMosaic) {
    auto model = OpenWithPanels();
    model->Stitch();
    m_services.Settle();
    model->SelectPanel(0);
    model->SetPanelBackground(20);
    m_services.Settle();
    std::optional<EditorSource> opened;
    // The signal carries a function that makes the source, not the source itself; the slot calls
    // it straight away and keeps what it returns.
    QObject::connect(model.get(), &MosaicViewModel::EditorRequested,
                     [&](std::function<EditorSource()> make) { opened = make(); });
    const QString status = model->Status();
    model->OpenEditor();
    EXPECT_FALSE(opened) << "the full-size picture is recomposed first";
    m_services.Settle();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(model->Busy());
    EXPECT_EQ(model->Status(), status) << "the status line says again what it said";
    EXPECT_EQ(opened->Title, "Mosaic (2 panels)");
    EXPECT_EQ(opened->FileStem, "Mosaic_2panels");
    EXPECT_EQ(opened->Kind, "mosaic");
    EXPECT_TRUE(opened->FitFullResolution);
    EXPECT_TRUE(opened->Plate.has_value());
    EXPECT_EQ(opened->Inputs, (std::vector<std::string>{m_a, m_b}));
    EXPECT_EQ(opened->Picture.Planes, model->Result()->Planes);
    // Equal contents at different addresses: the editor has planes of its own, so its edits cannot
    // reach the mosaic in this window.
    EXPECT_NE(opened->Picture.Planes.front().data(), model->Result()->Planes.front().data());
    EXPECT_EQ(model->Counters().Recomposes, 1);
}

// The editor's copy of the planes is made on a job's thread, the window busy meanwhile, never as Edit is asked.
TEST_F(MosaicViewModelTest, TheEditorsCopyIsMadeOffTheWindowsThread) {
    auto model = OpenWithPanels();
    model->Stitch();
    m_services.Settle();
    std::optional<EditorSource> opened;
    QObject::connect(model.get(), &MosaicViewModel::EditorRequested,
                     [&](std::function<EditorSource()> make) { opened = make(); });
    model->OpenEditor();
    EXPECT_TRUE(model->Busy());
    EXPECT_FALSE(opened);
    EXPECT_EQ(model->Status(), "Opening the editor…");
    // The removal is ignored, not put off, as it is during a save.
    model->RemovePanel(0);
    EXPECT_EQ(model->PanelCount(), 2) << "nothing changes the mosaic while its planes are copied";
    m_services.Settle();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Picture.Planes, model->Result()->Planes);
    EXPECT_EQ(opened->Picture.Width, model->Result()->Width);
    // No panel has been trimmed, so the planes are copied as they are and nothing is recomposed.
    EXPECT_EQ(model->Counters().Recomposes, 0);
}

// Selecting another panel turns its outline on, while clicking the selected one flips the outline.
// The selection itself is not lost by any click here.
TEST_F(MosaicViewModelTest, ClicksSelectAPanelOrToggleItsOutline) {
    auto model = OpenWithPanels();
    model->Stitch();
    m_services.Settle();
    // Used in the failure message alone, to place the clicked point in a mosaic of that height.
    const int height = model->PreviewHeight();
    struct Case {
        std::function<void(MosaicViewModel&)> Click;
        int Selected;
        bool Outline;
    };
    // The cases run on one model, each starting from the state the one before left. The fifth
    // turns the outline off, so the sixth, on the same panel 0, turns it on again; the last names
    // a panel that does not exist and behaves like a click beside both.
    const std::vector<Case> cases = {
        {[](auto& m) { m.SelectPanelAtImagePoint(50, 250); }, 0, true},
        {[](auto& m) { m.SelectPanelAtImagePoint(50, 250); }, 0, false}, // the selected one: outline toggles
        {[](auto& m) { m.SelectPanelAtImagePoint(950, 250); }, 1, true},
        {[](auto& m) { m.SelectPanelAtImagePoint(480, 250); }, 0, true},  // both hold it: the nearer centre wins
        {[](auto& m) { m.SelectPanelAtImagePoint(500, -40); }, 0, false}, // beside both: outline off, kept
        {[](auto& m) { m.PanelClicked(0); }, 0, true},
        {[](auto& m) { m.PanelClicked(7); }, 0, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].Click(*model);
        EXPECT_EQ(model->SelectedPanelIndex(), cases[i].Selected)
            << "click " << i << " of a " << height << " px mosaic";
        EXPECT_EQ(model->ShowPanelOutline(), cases[i].Outline) << "click " << i;
    }
}

// The halves of a generated mirrored stack (rows cut, the first half the stack's first rows): the outline, a click
// and a trim name the same panel, drawn where the shown picture holds it, rows counted from the top.
TEST_F(MosaicViewModelTest, TheOutlineAClickAndATrimMeetOnThePanelAsShown) {
    // The stack is generated together with its known plate solution, which the cut needs to give
    // each half a solution of its own.
    const PlateSolution plate = halvorn::testing::WriteGeneratedStack(m_dir / "generated.fits", true);
    fs::create_directories(m_dir / "halves");
    const halvorn::testing::StackHalves halves =
        halvorn::testing::CutIntoHalves(m_dir / "generated.fits", plate, m_dir / "halves");
    MosaicSetup setup;
    setup.StartFiles = {halves.First.string(), halves.Second.string()};
    auto model = Open(std::move(setup));
    m_services.Settle();
    model->Stitch();
    m_services.Settle();
    ASSERT_TRUE(model->HasResult()) << model->Status().toStdString();
    // Finds the top and bottom of an outline. The start values lie far outside any coordinate used
    // here, so the first corner replaces both.
    const auto extent = [](const QVariantList& corners) {
        double low = 1e9;
        double high = -1e9;
        for (const QVariant& corner : corners) {
            low = std::min(low, corner.toPointF().y());
            high = std::max(high, corner.toPointF().y());
        }
        return std::pair{low, high};
    };
    const QVariantList footprints = model->LayoutFootprints();
    ASSERT_EQ(footprints.size(), 2);
    // y grows downwards, so the smaller value of the pair is the top edge.
    const auto [firstTop, firstBottom] = extent(footprints[0].toMap().value("Corners").toList());
    const auto [secondTop, secondBottom] = extent(footprints[1].toMap().value("Corners").toList());
    // The stack's first rows are the bottom of the picture as shown.
    EXPECT_GT(firstTop, secondTop);
    EXPECT_GT(firstBottom, secondBottom);

    const int height = model->PreviewHeight();
    // A point 20 pixels above the bottom edge, halfway across, lies in the first half and must
    // select panel 0. Counting rows from the bottom would select panel 1.
    model->SelectPanelAtImagePoint(model->PreviewWidth() / 2.0, height - 20.0);
    EXPECT_EQ(model->SelectedPanelIndex(), 0);
    EXPECT_EQ(model->PanelOutline(), footprints[0].toMap().value("Corners").toList());

    // Both pictures from the live preview (the stitched one is rendered from the full-size planes): a slight trim,
    // then a strong one.
    model->SetPanelBrightness(1);
    m_services.Settle();
    const PreviewImage before = model->PreviewPicture();
    model->SetPanelBrightness(60);
    m_services.Settle();
    const PreviewImage after = model->PreviewPicture();
    ASSERT_EQ(after.Width, before.Width);
    ASSERT_EQ(after.Height, before.Height);
    // Every changed row of the preview lies within the first panel's outline, none above it.
    const double rowsPerPreviewRow = static_cast<double>(height) / after.Height;
    int changedRows = 0;
    for (int row = 0; row < after.Height; ++row) {
        // A pixel takes four values, so a row is Width * 4 long. The row number is widened before
        // it is multiplied, so the offset is not computed in int.
        const auto first = after.Pixels.begin() + static_cast<std::ptrdiff_t>(row) * after.Width * 4;
        const bool changed = !std::equal(first, first + after.Width * 4,
                                         before.Pixels.begin() + static_cast<std::ptrdiff_t>(row) * after.Width * 4);
        if (changed) {
            ++changedRows;
            // The lower edge of the row is compared, hence row + 1. A preview row that straddles
            // the top of the outline holds some of the panel and may change.
            EXPECT_GE((row + 1) * rowsPerPreviewRow, firstTop) << "preview row " << row;
        }
    }
    // Without this check the loop would also pass if the trim had changed nothing at all.
    EXPECT_GT(changedRows, after.Height / 3);
}

// A panel that cannot be placed is named in the status; with one placed panel there is no mosaic.
TEST_F(MosaicViewModelTest, PanelsLeftOutAreNamedAndOnePlacedPanelIsNoMosaic) {
    const FitsImage panel = FitsReader::Read(m_b);
    FitsWriter::Cards cards;
    // The cards starting with C carry the sky solution, such as CRVAL, CRPIX and CD. The new file
    // thus has a place on the sky, so it is left out for its empty pixels and not for a missing
    // solution.
    for (const auto& [key, value] : panel.Header) {
        if (key.starts_with("C")) {
            cards.emplace_back(key, value);
        }
    }
    const std::string empty = (m_dir / "empty.fits").string();
    // NaN marks a pixel without data. The span below points into this vector, which has to live
    // until the file is written.
    const std::vector<float> blank(panel.Data.size(), std::nanf(""));
    const std::vector<std::span<const float>> planes{blank};
    FitsWriter::WritePlanes(empty, planes, panel.Width, panel.Height, &cards);

    MosaicSetup setup;
    setup.StartFiles = {m_a, empty};
    auto model = Open(std::move(setup));
    m_services.Settle();
    // The plan does not fail over the empty panel; it goes on with the other one and names the
    // file with the reason.
    EXPECT_THAT(model->Status().toStdString(), HasSubstr(" Left out: empty (it holds no pixels with data)."));
    model->Stitch();
    m_services.Settle();
    EXPECT_FALSE(model->HasResult());
    EXPECT_TRUE(model->StatusIsError());
    EXPECT_EQ(model->Status().toStdString(),
              "Stitching mosaic failed: A mosaic needs two panels placed on the sky, and only 1 of the 2 could be "
              "placed. Left out: empty (it holds no pixels with data).");

    // The empty panel stays in the list, so there are now three rows of which two can be placed.
    // The status counts the placed ones and still names the one left out.
    model->AddFiles(std::vector<std::string>{m_b});
    m_services.Settle();
    model->Stitch();
    m_services.Settle();
    ASSERT_TRUE(model->HasResult());
    EXPECT_THAT(model->Status().toStdString(), StartsWith("Mosaic complete: 2 panels · "));
    EXPECT_THAT(model->Status().toStdString(), HasSubstr("). Left out: empty (it holds no pixels with data). Click"));
}

// The program's star database solves panels whose files hold no solution, before they are placed.
class FixedSolver final : public PictureSolver {
public:
    explicit FixedSolver(PlateSolution plate) : m_plate(std::move(plate)) {}
    bool IsAvailable() const override { return true; }
    // Gives the same solution for any picture, so a test has to pass the plate of the very panel
    // it wants solved. Each call is counted.
    std::optional<PlateSolution> SolvePicture(const std::vector<std::span<const float>>&, int, int) const override {
        ++Calls;
        return m_plate;
    }
    // No stars are offered, so whatever asks for them has to manage with an empty list.
    std::vector<Star> ExtractIsolatedStars(const std::vector<std::span<const float>>&, int, int,
                                           int) const override {
        return {};
    }
    // Mutable because the solving call is const. It is a plain int, read by the test after Settle,
    // when the jobs have ended.
    mutable int Calls = 0;

private:
    PlateSolution m_plate;
};

TEST_F(MosaicViewModelTest, PanelsWithoutASolutionAreSolvedBlindBeforeTheyArePlaced) {
    const FitsImage panel = FitsReader::Read(m_b);
    // The solution is read from b's own header, so the solver below will give the right place for
    // the copy made without one.
    const std::optional<PlateSolution> plate = PlateSolution::FromFitsHeader(panel.Header, panel.Width, panel.Height);
    ASSERT_TRUE(plate);
    const std::string bare = (m_dir / "bare.fits").string();
    const std::vector<std::span<const float>> planes{std::span<const float>(panel.Data)};
    // Written without cards, so the pixels are b's but the file says nothing of where they lie on
    // the sky.
    FitsWriter::WritePlanes(bare, planes, panel.Width, panel.Height);
    // Declared before the model that is given its address, so it is destroyed after it.
    const FixedSolver solver(*plate);
    MosaicSetup setup;
    setup.StartFiles = {m_a, bare};
    auto model = Open(std::move(setup), &solver);
    m_services.Settle();
    // a carries its solution in its header and is not sent to the solver; a count of 2 would mean
    // that a known solution had been thrown away.
    EXPECT_EQ(solver.Calls, 1) << "only the panel without a solution";
    ASSERT_EQ(model->PanelCount(), 2);
    EXPECT_EQ(model->Panels()[1].Panel->PlateSource, PanelPlateSource::Solved);
    EXPECT_THAT(model->PanelSolveBadge(1).toStdString(), StartsWith("RA "));
    EXPECT_THAT(model->Status().toStdString(), Not(HasSubstr("Left out")));
}

TEST_F(MosaicViewModelTest, TrimSlidersAreClampedIntoThePanelAndReadBackRounded) {
    auto model = OpenWithPanels();
    model->Stitch();
    m_services.Settle();
    model->SelectPanel(0);
    // Value is what the slider sends and Written what the panel must hold, so a row shows both the
    // division by 100 and the limit.
    struct Case {
        std::function<void(MosaicViewModel&, double)> Set;
        double Value;
        std::function<double(const MosaicPanel&)> Read;
        double Written;
    };
    // A brightness of 200 becomes 2.0 and is cut to 1.5, and a saturation of 5 becomes 0.05 and is
    // raised to 0.1. Values within the limits, such as -12.5 giving -0.125, keep all their digits.
    const std::vector<Case> cases = {
        {&MosaicViewModel::SetPanelBrightness, 200, [](const auto& p) { return p.Brightness; }, 1.5},
        {&MosaicViewModel::SetPanelBackground, -250, [](const auto& p) { return p.Background; }, -1.5},
        {&MosaicViewModel::SetPanelRedCyan, 100, [](const auto& p) { return p.RedCyan; }, 0.8},
        {&MosaicViewModel::SetPanelBlueYellow, -12.5, [](const auto& p) { return p.BlueYellow; }, -0.125},
        {&MosaicViewModel::SetPanelSaturation, 5, [](const auto& p) { return p.Saturation; }, 0.1},
        {&MosaicViewModel::SetPanelSaturation, 400, [](const auto& p) { return p.Saturation; }, 2.5},
        {&MosaicViewModel::SetPanelTiltX, 33.33, [](const auto& p) { return p.TiltX; }, 0.3333},
    };
    for (const Case& test : cases) {
        // The panel is read straight after the setter: the trim is stored in the call itself, and
        // just the preview waits for a job.
        test.Set(*model, test.Value);
        EXPECT_NEAR(test.Read(*model->Panels()[0].Panel), test.Written, 1e-12) << test.Value;
    }
    // Selecting the other panel and coming back makes the model read the sliders from the panel
    // again, so the checks below do not see the numbers last sent.
    model->SelectPanel(1);
    model->SelectPanel(0);
    EXPECT_EQ(model->PanelBrightness(), 150);
    // The panel keeps 0.3333, while the slider shows it times 100 and rounded to one decimal,
    // 33.3. The brightness comes back as the limit, 150, and not as the 200 that was sent.
    EXPECT_EQ(model->PanelTiltX(), 33.3);
    EXPECT_EQ(model->PanelSaturation(), 250);
    m_services.Settle();
}

TEST_F(MosaicViewModelTest, OnlyTheProjectionAndScaleReplan) {
    auto model = OpenWithPanels();
    // The feather changes how panels are blended, not where they lie, so the layout stays valid
    // and no job starts.
    model->StitchOptions().SetFeatherPercent(30);
    EXPECT_FALSE(model->Busy());
    model->StitchOptions().SetScaleIndex(2);
    EXPECT_TRUE(model->Busy());
    EXPECT_EQ(model->Status(), QStringLiteral("Planning mosaic layout…"));
    model->StitchOptions().SetProjectionIndex(1); // while the plan runs: no second plan
    m_services.Settle();
    EXPECT_FALSE(model->Busy());
    // Both changes are kept, including the projection set while the plan was running, so the next
    // stitch is given them.
    EXPECT_EQ(model->BuildOptions().FeatherFraction, 0.3);
    EXPECT_EQ(model->BuildOptions().Projection, MosaicProjection::Stereographic);

    auto empty = Open();
    empty->StitchOptions().SetProjectionIndex(1);
    EXPECT_FALSE(empty->Busy()) << "no panels, no plan";
}

} // namespace
} // namespace halvorn::app
