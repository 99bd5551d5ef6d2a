#include "EscapedErrors.h"
#include "services/GuardedApplication.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

// The view models' own test program (a build without the window) has no QML module to load.
#ifndef HALVORN_TESTS_WITHOUT_WINDOW
#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(VeldrinPlugin)
#endif

// One application object serves every test: the program's own, so an error that escapes a handler is met as the
// program meets it. Such an error fails the running test unless the test listens for it. It runs headless unless
// the caller chose a platform. Qt warns at start when the session has no runtime folder, so a run without one gets
// a private folder of its own.
int main(int argc, char* argv[]) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        const auto runtime = std::filesystem::temp_directory_path() / ("veldrin-tests-" + std::to_string(getuid()));
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    halvorn::app::GuardedApplication application(argc, argv);
    halvorn::testing::FailOnEscapedErrors();
    return RUN_ALL_TESTS();
}
