#include "pictures/PictureFiles.h"
#include "settings/AppSettings.h"
#include "shell/CrashReports.h"
#include "shell/GuardedApplication.h"
#include "shell/Shell.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VeldrinPlugin)

int main(int argc, char* argv[]) {
    // From here on an error nothing handles, on any thread, leaves a crash report for the next start to offer.
    halvorn::app::CrashReports::Install();
    // Ordinary pictures open like frames: the frame reader gets its picture decoders before any frame is read.
    halvorn::app::PictureFiles::Install();
    // The settings are read once, before any window exists; the shell hands this one record to whoever uses it.
    halvorn::app::AppSettings settings = halvorn::app::AppSettings::Load();
    halvorn::app::GuardedApplication application(argc, argv);
    halvorn::app::Shell shell(settings);
    if (!shell.LoadMainWindow()) {
        return 1;
    }
    return QGuiApplication::exec();
}
