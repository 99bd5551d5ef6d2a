#include "shell/Shell.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VeldrinPlugin)

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    halvorn::app::Shell shell;
    if (!shell.LoadMainWindow()) {
        return 1;
    }
    return QGuiApplication::exec();
}
