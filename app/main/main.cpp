/*
 * Imports the static VeldrinPlugin and returns Program::Main's result as exit code.
 */
#include "main/Program.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VeldrinPlugin)

int main(int argc, char* argv[]) {
    return halvorn::app::Program::Main(argc, argv);
}
