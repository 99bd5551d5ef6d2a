/*
 * Checks the sentences a user sees when a save fails. SaveFailure::Sentence turns an exception
 * into text that says what was being saved and why it failed; a SaveFailure carries such a
 * sentence, and SaveExplained runs a save and throws one in place of a file system error. The
 * errors are built by hand, so no disk has to be full or read-only. The wording depends on the
 * error code, on the paths in the exception and on whether its message already names the file.
 */
#include "common/SaveFailure.h"

#include "common/PartFile.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path Target = "/home/someone/Pictures/m94.jpg";

// By default the error carries the part file's path, so a sentence that took its name from the
// exception would show m94.jpg.part.
fs::filesystem_error WriteError(int error, const fs::path& path = PartPathOf(Target)) {
    // As the picture writers raise it: the library's text, the part file's path, the system's reason.
    return fs::filesystem_error("cannot write file", path, std::error_code(error, std::generic_category()));
}

// One system error code and the full sentence it must give.
struct SaveCase {
    const char* Name;
    int Error;
    const char* Sentence;
};

class SaveFailureReasons : public ::testing::TestWithParam<SaveCase> {};

// Each system reason becomes what failed, the file by its name, why and what to do; neither the library's words
// nor the part file's path.
TEST_P(SaveFailureReasons, SayWhatFailedWhyAndWhatToDo) {
    const SaveFailure failure("the picture", Target, WriteError(GetParam().Error));
    EXPECT_EQ(std::string(failure.what()), GetParam().Sentence);
    EXPECT_THAT(failure.what(), Not(HasSubstr(".part")));
    EXPECT_THAT(failure.what(), Not(HasSubstr("filesystem error")));
    EXPECT_THAT(failure.what(), Not(HasSubstr("/home/someone")));
}

// ENOSPC and EDQUOT share one sentence. EMLINK shows the fallback for a code without a sentence of
// its own: the system's text, here "Too many links", followed by general advice. The lambda at the
// end names each test by its Name, which must therefore be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Errors, SaveFailureReasons,
    ::testing::Values(
        SaveCase{"DiskFull", ENOSPC,
                 "Could not save the picture m94.jpg: the disk is full. Free some space on it, or save on another "
                 "disk."},
        SaveCase{"Quota", EDQUOT,
                 "Could not save the picture m94.jpg: the disk is full. Free some space on it, or save on another "
                 "disk."},
        SaveCase{"NotAllowed", EACCES,
                 "Could not save the picture m94.jpg: the folder may not be written to. Save it in a folder of your "
                 "own."},
        SaveCase{"ReadOnly", EROFS, "Could not save the picture m94.jpg: the disk can only be read. Save it on another disk."},
        SaveCase{"NameTooLong", ENAMETOOLONG,
                 "Could not save the picture m94.jpg: the name is too long for the disk. Choose a shorter name."},
        SaveCase{"NoFolder", ENOENT,
                 "Could not save the picture m94.jpg: its folder is not there. Choose a folder that exists."},
        SaveCase{"FileForFolder", ENOTDIR,
                 "Could not save the picture m94.jpg: a file stands where its folder should be. Move that file away, "
                 "or choose another folder."},
        SaveCase{"InTheWay", EISDIR,
                 "Could not save the picture m94.jpg: something of that name is in the way. Choose another name or "
                 "folder."},
        SaveCase{"DiskFault", EIO,
                 "Could not save the picture m94.jpg: the disk could not be written. Check the disk, then save "
                 "again."},
        SaveCase{"Other", EMLINK,
                 "Could not save the picture m94.jpg: Too many links. Save again, or save in another folder."}),
    [](const auto& info) { return info.param.Name; });

TEST(SaveFailure, AFileTheSaveReadsIsNamedAsTheOneThatFailed) {
    // A project copying its stacks: the stack, not the project's folder, is gone.
    const fs::path root = "/home/someone/.local/share/Halvorn/projects";
    // The first path is the file read, the second the file written. The first lies outside root,
    // so the sentence names it; ENOENT on the save's own path would speak of a missing folder
    // instead.
    const fs::filesystem_error copy("cannot copy file", "/data/stacks/M31_stack.fits", root / ".part-1/M31_stack.fits",
                                    std::error_code(ENOENT, std::generic_category()));
    EXPECT_EQ(SaveFailure::Sentence("the project", "M31", root, copy),
              "Could not save the project M31: M31_stack.fits could not be read (No such file or directory). Check "
              "that it is still there, then save again.");
    // A file in the folder written is the save's own.
    const fs::filesystem_error full("cannot write file", root / ".part-1" / "picture.fits.part",
                                    std::error_code(ENOSPC, std::generic_category()));
    // This path lies below root, so the usual sentence for a full disk is used and the part file
    // is not named.
    EXPECT_EQ(SaveFailure::Sentence("the project", "M31", root, full),
              "Could not save the project M31: the disk is full. Free some space on it, or save on another disk.");
}

TEST(SaveFailure, AWritersOwnSentenceIsKeptAndNamesTheFileOnce) {
    const std::invalid_argument refused("m94.bmp names no picture format: save as JPEG (.jpg, .jpeg).");
    // The message already holds m94.bmp, so the name is left out before the colon; the next
    // message lacks a.jpg and has it added.
    EXPECT_EQ(SaveFailure::Sentence("the picture", "m94.bmp", "/x/m94.bmp", refused),
              "Could not save the picture: m94.bmp names no picture format: save as JPEG (.jpg, .jpeg).");
    const std::runtime_error damaged("The stack file is damaged.");
    EXPECT_EQ(SaveFailure::Sentence("the stack", "a.jpg", "/x/a.jpg", damaged),
              "Could not save the stack a.jpg: The stack file is damaged.");
    // A failure already said whole is not said twice.
    const SaveFailure inner("the picture", Target, WriteError(ENOSPC));
    // An exception that is itself a SaveFailure passes its text through, and the outer subject and
    // name are dropped.
    EXPECT_EQ(SaveFailure::Sentence("the project", "M31", "/p", inner), inner.what());
}

TEST(SaveFailure, ALongOrHostileNameIsShortenedAndCleaned) {
    // The 300 letters alone would exceed the limit of 250 bytes below, so the name must have been
    // cut; the last check shows that the reason after it survives.
    const std::string name = std::string(300, 'n') + "\x1b[2J.jpg";
    const std::string sentence = SaveFailure::Sentence("the picture", name, "/x/" + name, WriteError(ENOSPC, "/x/" + name + ".part"));
    EXPECT_THAT(sentence, Not(HasSubstr("\x1b")));
    EXPECT_LT(sentence.size(), 250u) << sentence;
    EXPECT_THAT(sentence, HasSubstr(": the disk is full."));
}

TEST(SaveFailure, SaveExplainedTurnsOnlyFileSystemFailures) {
    const testing::TempDir folder;
    const fs::path target = folder / "missing" / "x.fits";
    try {
        // The callback throws the error itself. It leaves WriteThroughPart as a filesystem_error,
        // and SaveExplained turns it into a SaveFailure that names the target's last part, x.fits.
        SaveExplained("the picture", target, [&] { WriteThroughPart(target, [&](const fs::path&) {
            throw fs::filesystem_error("cannot open", PartPathOf(target),
                                       std::error_code(ENOENT, std::generic_category()));
        }); });
        FAIL() << "the save went through";
    } catch (const SaveFailure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Could not save the picture x.fits: its folder is not there. Choose a folder that exists.");
    }
    // An exception of another kind keeps its type, and on success the callback's result is handed
    // back.
    EXPECT_THROW(SaveExplained("the picture", target, [] { throw std::invalid_argument("no"); }),
                 std::invalid_argument);
    EXPECT_EQ(SaveExplained("the picture", target, [] { return 7; }), 7);
}

} // namespace
} // namespace halvorn
