pragma Singleton
import QtQuick

// The icon geometries, on the 24 by 24 grid.
QtObject {
    readonly property string folder: "M 3 7 L 3 18 Q 3 19 4 19 L 20 19 Q 21 19 21 18 L 21 9 Q 21 8 20 8 L 11 8 L 9 5 L 4 5 Q 3 5 3 6 Z"
    readonly property string subfolders: "M 4 4 L 4 18 L 9 18 M 4 11 L 9 11 M 12 8 L 20 8 L 20 13 L 12 13 Z M 12 15 L 20 15 L 20 20 L 12 20 Z"
    readonly property string clear: "M 6 6 L 18 18 M 18 6 L 6 18"
    readonly property string metrics: "M 4 20 L 4 4 M 4 20 L 20 20 M 8 16 L 8 12 M 12 16 L 12 8 M 16 16 L 16 10"
    readonly property string whiskers: "M 12 12 L 12 4 M 12 12 L 19 16 M 12 12 L 5 16 M 11 12 A 1 1 0 1 0 13 12 A 1 1 0 1 0 11 12"
    readonly property string chevronDown: "M 4 8 L 12 16 L 20 8"
    readonly property string play: "M 7 4 L 20 12 L 7 20 Z"
    readonly property string stop: "M 6 6 L 18 6 L 18 18 L 6 18 Z"
}
