#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdlib>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VeldrinPlugin)

// One application object serves every test; it runs headless unless the caller chose a platform.
int main(int argc, char* argv[]) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
