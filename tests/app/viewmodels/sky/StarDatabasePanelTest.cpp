/*
 * Checks how StarDatabasePanel opens a database at start, installs one from a file or a download,
 * and reports the outcome. LoadAtStart looks at the installed file and at those beside the
 * program, and may begin an install. InstallFromFile and Download queue their work on the runner,
 * and Settle() runs it and then the results posted to the UI thread. Messages collect in
 * m_statuses. The databases are real small files in a temporary folder, and downloads come from
 * servers on the local machine.
 */
#include "viewmodels/sky/StarDatabasePanel.h"

#include "../../sync/FakeOrbisk.h"
#include "../ManualServices.h"
#include "install/SolverDatabaseStore.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "sync/ClientIdentity.h"
#include "workflow/PlateSolving.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ManualServices;
using halvorn::testing::RandomSkyRegion;
using halvorn::testing::LoopbackServer;
using halvorn::testing::TempDir;

struct StatusLine {
    QString Text;
    bool IsError = false;
};

// Writes a small but real database: 300 generated stars within 3° of one point. The tests pass
// different seeds for the installed, neighbouring, picked and served files. The folder of the path
// must exist already.
void BuildDatabase(const fs::path& path, std::uint64_t seed) {
    const auto stars = RandomSkyRegion({.RaDeg = 80, .DecDeg = -10, .RadiusDeg = 3, .Count = 300, .Seed = seed});
    StarDatabaseBuilder::Build(stars, {}, path);
}

// Holds the services and the folders, but leaves building the panel to Make(), because the sources
// differ from test to test.
class StarDatabasePanelTest : public ::testing::Test {
protected:
    // The start tests write databases straight into both folders without going through an install,
    // so the folders have to exist beforehand. The store and the runner are built from m_folder
    // and m_services, which are declared above them.
    StarDatabasePanelTest() : m_store(m_folder / "stardb"), m_runner(m_services.Services()) {
        fs::create_directories(m_store.Folder());
        fs::create_directories(m_folder / "program");
    }
    // Stops the runner before the panel, the solving service and the status list that its work
    // uses are destroyed.
    ~StarDatabasePanelTest() override { m_runner.Shutdown(); }

    // Builds the panel over the fixture's store, solving service and runner, and records its
    // messages in order. The reference is good until the next Make() or the end of the test.
    StarDatabasePanel& Make(StarDatabasePanel::Sources sources) {
        m_panel = std::make_unique<StarDatabasePanel>(
            m_solving, m_store.Folder(), m_runner,
            [this](const QString& text, bool isError) { m_statuses.push_back({text, isError}); }, std::move(sources));
        return *m_panel;
    }
    // A path only. The file is there just when a test builds it, so it can be listed as a source
    // either way.
    fs::path Beside() const { return m_folder / "program" / "starsolve.vddb"; }
    // The order matters: the background job has to run first, as its result is what gets posted.
    // One round covers an install or a download.
    void Settle() {
        m_services.RunBackground();
        m_services.RunPosted();
    }
    // Needs at least one message, as back() on an empty vector is undefined.
    const StatusLine& LastStatus() const { return m_statuses.back(); }

    // First, so destroyed last: the folder outlasts the panel and the services that work with
    // files in it.
    TempDir m_folder;
    ManualServices m_services;
    std::shared_ptr<PlateSolving> m_solving = std::make_shared<PlateSolving>();
    SolverDatabaseStore m_store;
    AsyncRunner m_runner;
    std::unique_ptr<StarDatabasePanel> m_panel;
    std::vector<StatusLine> m_statuses;
};

// The first flags say what lies on disk and whether there is a download address; the Expect fields
// say what the panel must show after LoadAtStart.
struct StartCase {
    const char* Name;
    bool Installed;
    bool Beside;
    bool DamagedInstalled;
    bool HasAddress;
    bool ExpectMissing;
    const char* ExpectText;
    bool ExpectError;
};

class StarDatabaseStartTest : public StarDatabasePanelTest, public ::testing::WithParamInterface<StartCase> {};

// The same panel is started over each arrangement of files. Nothing is settled here, so the checks
// see what LoadAtStart did by itself.
TEST_P(StarDatabaseStartTest, OpensWhatIsThereAndPromptsOtherwise) {
    const StartCase& c = GetParam();
    if (c.Installed) {
        BuildDatabase(m_store.DatabasePath(), 3);
    }
    if (c.DamagedInstalled) {
        // Goes to the same path as an installed database, so a row sets Installed or
        // DamagedInstalled but not both.
        std::ofstream(m_store.DatabasePath(), std::ios::binary) << "not a star database";
    }
    if (c.Beside) {
        BuildDatabase(Beside(), 4);
    }
    StarDatabasePanel::Sources sources{.BesideProgram = {Beside()}};
    if (c.HasAddress) {
        // Names under .invalid never resolve, so nothing can be fetched. Only the presence of an
        // address matters here: it decides which prompt is shown and whether a download is
        // offered.
        sources.DownloadAddress = "https://example.invalid/listing.json";
    }
    StarDatabasePanel& panel = Make(sources);
    panel.LoadAtStart();

    // Missing, prompted and not available must agree, so one expected flag drives all three
    // checks.
    EXPECT_EQ(panel.StarDbMissing(), c.ExpectMissing);
    EXPECT_EQ(panel.HasStarDbPrompt(), c.ExpectMissing);
    EXPECT_EQ(panel.IsAvailable(), !c.ExpectMissing);
    EXPECT_EQ(panel.StarDbText(), QString::fromLatin1(c.ExpectText));
    EXPECT_EQ(panel.CanDownloadStarDatabase(), c.HasAddress);
    // Emptiness is tested first because LastStatus() may not be called without a message.
    EXPECT_EQ(!m_statuses.empty() && LastStatus().IsError, c.ExpectError);
    if (c.DamagedInstalled) {
        EXPECT_TRUE(fs::exists(m_store.DatabasePath())) << "the damaged file is kept for a re-install";
    }
}

// A damaged installed file is an error only when nothing else opens. With a good database beside
// the program the panel uses that one and reports no error. DownloadPrompt is expected only where
// there is an address, FilePrompt otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, StarDatabaseStartTest,
    ::testing::Values(
        StartCase{"NothingNoAddress", false, false, false, false, true, StarDatabasePanel::FilePrompt, false},
        StartCase{"NothingWithAddress", false, false, false, true, true, StarDatabasePanel::DownloadPrompt, false},
        StartCase{"Installed", true, false, false, true, false, "", false},
        StartCase{"BesideTheProgram", false, true, false, false, false, "", false},
        StartCase{"DamagedInstalledFallsToBeside", false, true, true, false, false, "", false},
        StartCase{"DamagedInstalledAlone", false, false, true, false, true, StarDatabasePanel::FilePrompt, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StarDatabasePanelTest, InstallsAFileAndOpensIt) {
    StarDatabasePanel& panel = Make({});
    panel.LoadAtStart();
    ASSERT_TRUE(panel.StarDbMissing());
    const fs::path source = m_folder / "picked.vddb";
    BuildDatabase(source, 5);

    panel.InstallFromFile(QString::fromStdString(source.string()));
    // Busy at once, while the copying is still queued and before Settle() gives it a turn.
    EXPECT_TRUE(panel.IsStarDbBusy());
    Settle();

    EXPECT_FALSE(panel.IsStarDbBusy());
    EXPECT_FALSE(panel.StarDbMissing());
    EXPECT_TRUE(panel.IsAvailable());
    // An installed file has no listed version, so the panel makes a label beginning with "file ".
    // A download shows the version from its listing instead.
    EXPECT_TRUE(panel.Version().startsWith(QStringLiteral("file "))) << panel.Version().toStdString();
    EXPECT_EQ(panel.StarDbProgress(), 0.0) << "a file install reports no fraction";
    EXPECT_EQ(LastStatus().Text, QStringLiteral("Star database installed."));
    EXPECT_FALSE(LastStatus().IsError);
    EXPECT_TRUE(fs::exists(m_store.DatabasePath()));
}

// The cancel arrives before the queued install has run. The database that was open must stay in
// use, the panel must be idle again, and the message is a cancellation.
TEST_F(StarDatabasePanelTest, CancelledInstallKeepsTheOpenDatabase) {
    BuildDatabase(Beside(), 4);
    StarDatabasePanel& panel = Make({.BesideProgram = {Beside()}});
    panel.LoadAtStart();
    // Noted before the install, to show afterwards that the same database is still open.
    const QString before = panel.Version();
    ASSERT_TRUE(panel.IsAvailable());
    const fs::path source = m_folder / "picked.vddb";
    BuildDatabase(source, 5);

    panel.InstallFromFile(QString::fromStdString(source.string()));
    panel.Cancel();
    Settle();

    EXPECT_TRUE(panel.IsAvailable());
    EXPECT_EQ(panel.Version(), before);
    EXPECT_FALSE(panel.StarDbMissing());
    EXPECT_FALSE(panel.IsStarDbBusy());
    EXPECT_EQ(LastStatus().Text, QStringLiteral("Star database install cancelled."));
    // The open database lies beside the program, so the store has no file unless the cancelled
    // install left one behind.
    EXPECT_FALSE(fs::exists(m_store.DatabasePath()));
}

TEST_F(StarDatabasePanelTest, FailedInstallSaysWhyAndStaysMissing) {
    StarDatabasePanel& panel = Make({});
    panel.LoadAtStart();
    const fs::path source = m_folder / "text.vddb";
    std::ofstream(source) << "not a database";

    panel.InstallFromFile(QString::fromStdString(source.string()));
    Settle();

    EXPECT_TRUE(panel.StarDbMissing());
    EXPECT_FALSE(panel.IsAvailable());
    EXPECT_TRUE(LastStatus().IsError);
    // Only the fixed beginning is compared; the reason follows it.
    EXPECT_TRUE(LastStatus().Text.startsWith(QStringLiteral("The star database could not be installed: ")))
        << LastStatus().Text.toStdString();
}

TEST_F(StarDatabasePanelTest, SecondRequestWhileBusyIsDroppedSilently) {
    // The address gives Download() something to do, so below it can be dropped only because an
    // install is pending.
    StarDatabasePanel& panel = Make({.DownloadAddress = "https://example.invalid/listing.json"});
    panel.LoadAtStart();
    const fs::path source = m_folder / "picked.vddb";
    BuildDatabase(source, 5);
    panel.InstallFromFile(QString::fromStdString(source.string()));
    // Counted after the first install has been asked for, so a message about a dropped request
    // would show as a second new one.
    const std::size_t statuses = m_statuses.size();

    panel.InstallFromFile(QString::fromStdString(source.string()));
    panel.Download();
    Settle();

    ASSERT_EQ(m_statuses.size(), statuses + 1) << "only the first install reports";
    EXPECT_EQ(LastStatus().Text, QStringLiteral("Star database installed."));
}

// Neither call has anything to act on, so neither may leave the panel busy or send a message.
TEST_F(StarDatabasePanelTest, CancelAndDownloadWithNothingToDoChangeNothing) {
    StarDatabasePanel& panel = Make({});
    panel.LoadAtStart();
    panel.Cancel();
    panel.Download(); // no address
    Settle();
    EXPECT_FALSE(panel.IsStarDbBusy());
    EXPECT_TRUE(m_statuses.empty());
}

// Binary mode keeps the compressed bytes unaltered, which the size and checksum in the listing
// depend on.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A listing and the compressed database it names, served from 127.0.0.1; a listing path of "missing" answers 404.
struct ServedDatabase {
    std::string Listing;
    std::string Compressed;

    // Builds, compresses and then hashes, in that order, because the listing describes the
    // finished files. It runs the zstd and sha256sum programs, so both must be installed where the
    // tests run.
    explicit ServedDatabase(const fs::path& folder) {
        const fs::path plain = folder / "served.vddb";
        BuildDatabase(plain, 12);
        const auto zstd = halvorn::testing::RunProcess(
            "zstd", {"-q", "-f", "-o", (folder / "served.vddb.zst").string(), plain.string()});
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_EQ(zstd.ExitCode, 0) << zstd.Errors;
        Compressed = ReadBytes(folder / "served.vddb.zst");
        const auto digest = halvorn::testing::RunProcess("sha256sum", {(folder / "served.vddb.zst").string()});
        // The checksum and compressedBytes describe the compressed file, while bytes is the size
        // once unpacked. sha256sum prints 64 hex digits before the file name, hence the cut. The
        // url is relative, so it resolves to the listing's own server and meets the second path in
        // Serve().
        Listing = nlohmann::json{{"version", "v7"},
                                 {"url", "db.vddb.zst"},
                                 {"compressedBytes", Compressed.size()},
                                 {"sha256", digest.Output.substr(0, 64)},
                                 {"bytes", fs::file_size(plain)}}
                      .dump();
    }
    LoopbackServer::Reply Serve(const std::string& path) const {
        if (path == "/listing.json") {
            return {.Body = Listing};
        }
        if (path == "/db.vddb.zst") {
            return {.Body = Compressed};
        }
        return {.Status = 404, .Body = "not here"};
    }
};

// The listing and the database are asked for under the name the program gives the observation-log service, so the
// maker's servers see one client.
TEST_F(StarDatabasePanelTest, TheDownloadNamesTheProgramAsItsServiceClient) {
    const ServedDatabase served(m_folder.Path());
    testing::FakeOrbisk server;
    server.Script("/listing.json", {{200, served.Listing}});
    server.Script("/db.vddb.zst", {{200, served.Compressed, "application/octet-stream"}});
    // Takes the sources as the program itself would and changes two: the address now points to the
    // local server, and the install at start is removed. If one began in LoadAtStart, the panel
    // would be busy and Download() would be dropped.
    StarDatabasePanel::Sources sources = StarDatabasePanel::ProgramSources(m_folder / "program");
    sources.DownloadAddress = server.BaseUrl() + "/listing.json";
    sources.InstallAtStart.reset();
    StarDatabasePanel& panel = Make(std::move(sources));
    panel.LoadAtStart();
    panel.Download();
    Settle();
    EXPECT_FALSE(panel.StarDbMissing());
    const auto requests = server.Requests();
    // One request for the listing and one for the database.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.Header("User-Agent"), ClientIdentity::UserAgent()) << request.Path;
    }
}

TEST_F(StarDatabasePanelTest, DownloadsTheListedDatabaseWithItsProgress) {
    const ServedDatabase served(m_folder.Path());
    // The handler refers to served, which is declared first and so outlives the server.
    LoopbackServer server([&](const std::string& path) { return served.Serve(path); });
    StarDatabasePanel& panel = Make({.DownloadAddress = server.Address("/listing.json")});
    panel.LoadAtStart();
    std::vector<double> progress;
    // Connected after LoadAtStart, so the list holds just the steps of the download.
    QObject::connect(&panel, &StarDatabasePanel::StarDbProgressChanged, [&] {
        progress.push_back(panel.StarDbProgress());
    });

    panel.Download();
    Settle();

    EXPECT_FALSE(panel.StarDbMissing());
    EXPECT_EQ(panel.Version(), QStringLiteral("v7"));
    EXPECT_EQ(LastStatus().Text, QStringLiteral("Star database installed."));
    ASSERT_FALSE(progress.empty());
    // The fraction may repeat but never fall, and it must end at exactly 1, so a progress bar
    // neither jumps back nor stops short.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(StarDatabasePanelTest, AFailedDownloadKeepsTheOpenDatabaseAndSaysWhy) {
    BuildDatabase(Beside(), 4);
    const ServedDatabase served(m_folder.Path());
    LoopbackServer server([&](const std::string& path) { return served.Serve(path); });
    // The database beside the program is opened first, so there is something to lose when the
    // listing answers 404.
    StarDatabasePanel& panel = Make({.BesideProgram = {Beside()}, .DownloadAddress = server.Address("/missing")});
    panel.LoadAtStart();
    const QString before = panel.Version();

    panel.Download();
    Settle();

    EXPECT_TRUE(panel.IsAvailable());
    EXPECT_EQ(panel.Version(), before);
    EXPECT_TRUE(LastStatus().IsError);
    EXPECT_TRUE(LastStatus().Text.startsWith(QStringLiteral("The star database could not be installed: ")))
        << LastStatus().Text.toStdString();
}

// OpenedAtStart puts a database beside the program; FileExists creates the file that is named for
// installing at start.
struct StartFileCase {
    const char* Name;
    bool OpenedAtStart;
    bool FileExists;
    bool ExpectInstall;
};

class StarDatabaseStartFileTest : public StarDatabasePanelTest,
                                  public ::testing::WithParamInterface<StartFileCase> {};

TEST_P(StarDatabaseStartFileTest, InstallsTheStartFileOnlyWhenNoneOpened) {
    const StartFileCase& c = GetParam();
    if (c.OpenedAtStart) {
        BuildDatabase(Beside(), 4);
    }
    const fs::path file = m_folder / "start.vddb";
    if (c.FileExists) {
        BuildDatabase(file, 6);
    }
    // Both paths are handed over in each case, whether or not their files exist, so the panel has
    // to find out for itself.
    StarDatabasePanel& panel = Make({.BesideProgram = {Beside()}, .InstallAtStart = file});
    panel.LoadAtStart();
    // Asked before Settle(): being busy here means that LoadAtStart began the install without a
    // further call.
    EXPECT_EQ(panel.IsStarDbBusy(), c.ExpectInstall);
    Settle();
    // A database beside the program is opened where it lies, so a file in the store proves that an
    // install took place.
    EXPECT_EQ(fs::exists(m_store.DatabasePath()), c.ExpectInstall);
}

// An open database makes the start file unnecessary even though it exists, and a named file that
// is absent starts no install.
INSTANTIATE_TEST_SUITE_P(Cases, StarDatabaseStartFileTest,
                         ::testing::Values(StartFileCase{"NoneOpened", false, true, true},
                                           StartFileCase{"OneOpened", true, true, false},
                                           StartFileCase{"FileAbsent", false, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app
