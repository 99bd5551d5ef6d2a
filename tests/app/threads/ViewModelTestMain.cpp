#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The view-model tests of the thread-checking build: one application object, headless, without the window's QML
// module (the view models need none, and leaving the window out keeps that build to what it checks).
int main(int argc, char* argv[]) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
