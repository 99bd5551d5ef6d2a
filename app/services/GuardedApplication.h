#pragma once

#include <QGuiApplication>

namespace halvorn::app {

// The program's application object. An exception that escapes the handling of an event on the UI thread is
// handed to the crash reports instead of ending the program, so that one failed action leaves the window
// running; only a storm of such errors ends it.
class GuardedApplication : public QGuiApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace halvorn::app
