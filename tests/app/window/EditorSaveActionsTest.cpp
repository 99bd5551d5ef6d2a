/*
 * Checks the three steps that turn a save choice into a place on disk: completing a typed name's
 * extension, reading a picker's URL as a local path, and choosing the folder a picker opens in.
 * Each test walks a table of cases through a static function of EditorSaveActions, so no window or
 * model is needed. The rows use EXPECT and print their own input, so one failing row neither stops
 * nor hides the rest.
 */
#include "window/EditorSaveActions.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// A dot counts only in the last part of the path: in /p.d/x it belongs to the folder, so x still
// gets .jpg. An extension already typed is kept in its own case.
TEST(EditorSaveActions, ANameWithoutAnExtensionGetsTheDefaultOne) {
    struct Case {
        const char* Path;
        const char* Result;
    };
    const Case cases[] = {
        {"/p/x", "/p/x.jpg"},
        {"/p/x.jpeg", "/p/x.jpeg"},
        {"/p/x.JXL", "/p/x.JXL"},
        {"/p/x.tif", "/p/x.tif"},
        {"/p.d/x", "/p.d/x.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorSaveActions::WithExtension(QString::fromLatin1(c.Path), QStringLiteral(".jpg")),
                  QString::fromLatin1(c.Result))
            << c.Path;
    }
}

TEST(EditorSaveActions, OnlyALocalPathIsAChoice) {
    struct Case {
        const char* Url;
        std::optional<QString> Path;
    };
    const Case cases[] = {
        {"file:///p/x.jpg", QStringLiteral("/p/x.jpg")},
        {"/p/x.jpg", QStringLiteral("/p/x.jpg")}, // as Qt's own save picker gives a typed name
        {"https://example.org/x.jpg", std::nullopt},
        {"x.jpg", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorSaveActions::LocalPath(QUrl(QString::fromLatin1(c.Url))), c.Path) << c.Url;
    }
}

TEST(EditorSaveActions, PickersStartWhereThisEditorSavedThenAtTheFramesThenAtTheFirstInput) {
    // The folders are real because a frames or input folder that does not exist is passed over.
    // The test does not create /saved, yet expects it back as given.
    const testing::TempDir folder;
    const testing::TempDir frames;
    const std::string framesFolder = frames.Path().string();
    const QString inputs = QString::fromStdString(folder.Path().string());
    const std::vector<std::string> present = {(folder / "m94.fits").string(), "/elsewhere/ha.fits"};
    const std::vector<std::string> gone = {"/no/such/folder/m94.fits"};
    struct Case {
        const char* Name;
        std::optional<QString> LastSaved;
        std::string FramesFolder;
        std::vector<std::string> Inputs;
        QString Expected;
    };
    const Case cases[] = {
        {"saved before", QStringLiteral("/saved"), framesFolder, present, QStringLiteral("/saved")},
        {"the frames' folder before the stack's", std::nullopt, framesFolder, present,
         QString::fromStdString(framesFolder)},
        {"the frames' folder gone", std::nullopt, "/no/such/frames", present, inputs},
        {"the first input's folder", std::nullopt, "", present, inputs},
        {"an input folder gone", std::nullopt, "", gone, QStringLiteral("/pictures")},
        {"no inputs", std::nullopt, "", {}, QStringLiteral("/pictures")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorSaveActions::StartFolderOf(c.LastSaved, c.FramesFolder, c.Inputs, QStringLiteral("/pictures")),
                  c.Expected)
            << c.Name;
    }
}

} // namespace
} // namespace halvorn::app
