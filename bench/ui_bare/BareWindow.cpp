// The yardstick of the window's start: one ApplicationWindow with a label in the program's Controls style, started
// with the program's flag: "--quit-after-first-frame" prints the milliseconds from the process's start to its
// first frame, then ends.
#include "ui_bare/BareWindowQml.h"

#include "services/ProcessAge.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    const bool quitAfterFirstFrame = argc > 1 && std::strcmp(argv[1], "--quit-after-first-frame") == 0;
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlApplicationEngine engine;
    engine.loadData(halvorn::bench::BareWindowQml);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (window == nullptr) {
        return 1;
    }
    if (quitAfterFirstFrame) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &application,
            [] {
                std::printf("%.0f\n", halvorn::app::ProcessAge::Milliseconds().value_or(-1));
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    return QGuiApplication::exec();
}
