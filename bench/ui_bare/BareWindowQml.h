#pragma once

// The yardstick window's QML: one ApplicationWindow with a label ("BareLabel") in the program's Controls style.
namespace halvorn::bench {

inline constexpr const char* BareWindowQml =
    "import QtQuick\nimport QtQuick.Controls\n"
    "ApplicationWindow { title: 'Bare'; width: 1280; height: 800; visible: true\n"
    "  Label { objectName: 'BareLabel'; anchors.centerIn: parent; text: 'Veldrin' } }";

} // namespace halvorn::bench
