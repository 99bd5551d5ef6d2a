#pragma once

#include <QObject>
#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace halvorn::app {

struct AppSettings;

// Starts the program's user interface: names the application, fixes the Controls style so the window looks the
// same on every desktop, and loads the main window from the Veldrin QML module. Closing the main window ends
// the application's event loop. The settings record is the program's one record, owned by its caller (main reads
// it at start, a test makes its own); the shell hands it by reference to the view models and stores it makes.
class Shell : public QObject {
    Q_OBJECT
public:
    explicit Shell(AppSettings& settings, QObject* parent = nullptr);
    ~Shell() override;

    // Loads the main window; false when QML could not create it (the reasons went to the Qt message log).
    bool LoadMainWindow();

    // The loaded main window, or nullptr before LoadMainWindow succeeded.
    QQuickWindow* MainWindow() const;

private:
    AppSettings& m_settings;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

} // namespace halvorn::app
