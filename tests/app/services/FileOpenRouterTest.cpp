/*
 * Checks the two routers that sort out what the program is asked to open: files go through
 * FileOpenRouter, sign-in links through AuthCallbackRouter. Both hold what arrives before a
 * subscriber exists and pass it on at subscription, but the file router gathers all files while
 * the link router keeps just the latest link.
 */
#include "services/AuthCallbackRouter.h"
#include "services/FileOpenRouter.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

TEST(FileOpenRouter, FilesInKeepsExistingOpenableFilesAsFullPathsOnceInOrder) {
    const testing::TempDir folder;
    // A file called "--night" really exists, so the argument of that name cannot be dropped merely
    // for being missing.
    for (const auto* name : {"M31 Light.fits", "m31 light.fits", "--night", "frame.CR2", "notes.txt", "scan.tif"}) {
        std::ofstream(folder / name) << "x";
    }
    fs::create_directories(folder / "folder.fits");
    const auto fits = (folder / "M31 Light.fits").string();
    const auto lower = (folder / "m31 light.fits").string();
    // The scheme is in capitals and the blank is written as %20. Both must be understood for this
    // to count as a repeat of the first file.
    const std::string uri = "FILE://" + (folder / "M31%20Light.fits").string();
    const auto previous = fs::current_path();
    // Relative arguments are resolved against the working folder, so it is moved here and put back
    // before the checks.
    fs::current_path(folder.Path());

    const FileOpenRouter router{FrameFiles(true)};
    const auto files = router.FilesIn({"", "  ", "--night", "-v", "orbisk://signin?code=1", fits, uri, lower,
                                       "frame.CR2", "notes.txt", "scan.tif", (folder / "missing.fits").string(),
                                       (folder / "folder.fits").string(), "./sub/../scan.tif"});
    fs::current_path(previous);
    // Two names differing in letter case are two files; the URI and the relative paths repeat files already named.
    // A folder, whatever its name, is opened by scanning it.
    EXPECT_THAT(files, ElementsAre(fs::path(fits), fs::path(lower), folder / "frame.CR2", folder / "scan.tif",
                                   folder / "folder.fits"));
    // The same frame.CR2 was accepted above; with FrameFiles(false) it is not an openable file.
    EXPECT_TRUE(FileOpenRouter{FrameFiles(false)}.FilesIn({(folder / "frame.CR2").string()}).empty());
}

// Three batches sent before subscription arrive as one: /b.fits appears once although sent twice,
// and the empty batch adds nothing. The file sent from inside the handler comes as a second
// delivery.
TEST(FileOpenRouter, QueuesUntilSubscribedThenDeliversAtOnce) {
    FileOpenRouter router{FrameFiles(true)};
    router.Dispatch({"/a.fits", "/b.fits"});
    router.Dispatch({});
    router.Dispatch({"/b.fits", "/c.fits"});
    std::vector<FileOpenRouter::Files> delivered;
    router.Subscribe([&](const FileOpenRouter::Files& files) {
        delivered.push_back(files);
        // Only the first delivery sends another file, so the nested call ends after one round.
        if (delivered.size() == 1) {
            router.Dispatch({"/d.fits"}); // a handler may call the router
        }
    });
    EXPECT_THAT(delivered, ElementsAre(FileOpenRouter::Files{"/a.fits", "/b.fits", "/c.fits"},
                                       FileOpenRouter::Files{"/d.fits"}));
}

// The file path is ignored, and the second link replaces the first. The scheme matches in any
// letter case and the link is delivered as written, while "orbisk:/" with a single slash does not
// count as a link.
TEST(AuthCallbackRouter, KeepsOnlyTheLastLinkUntilSubscribed) {
    AuthCallbackRouter router;
    router.Dispatch("orbisk://first");
    router.Dispatch("/some/file.fits");
    router.Dispatch("ORBISK://second");
    std::vector<std::string> delivered;
    router.Subscribe([&](const std::string& link) { delivered.push_back(link); });
    router.Dispatch("orbisk://third");
    router.Dispatch("orbisk:/not-a-link");
    EXPECT_THAT(delivered, ElementsAre("ORBISK://second", "orbisk://third"));
}

} // namespace
} // namespace halvorn::app
