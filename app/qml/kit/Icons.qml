pragma Singleton
import QtQuick

// The icon geometries, on the 24 by 24 grid: outlines drawn by Icon, and the two filled shapes (play, stop) drawn
// by Icon with `filled`.
QtObject {
    readonly property string folder: "M3,6.5 C3,5.7 3.7,5 4.5,5 L9,5 L11,7 L19.5,7 C20.3,7 21,7.7 21,8.5 L21,17.5 C21,18.3 20.3,19 19.5,19 L4.5,19 C3.7,19 3,18.3 3,17.5 Z"
    readonly property string help: "M12,3.5 A8.5,8.5 0 1 1 11.99,3.5 M9.5,9.5 C9.5,8 10.6,7 12,7 C13.4,7 14.5,8 14.5,9.3 C14.5,11.2 12,11.4 12,13.5 M12,16.5 L12,17"
    readonly property string recent: "M12,3.5 A8.5,8.5 0 1 1 3.5,12 M3.5,12 L3.5,7.5 M3.5,12 L7.5,12 M12,7.5 L12,12 L15,14"
    readonly property string tickList: "M10,6 L20,6 M10,12 L20,12 M10,18 L20,18 M3.5,6 L5,7.5 L7.5,4.5 M3.5,12 L5,13.5 L7.5,10.5 M3.5,18 L5,19.5 L7.5,16.5"
    readonly property string subfolders: "M5,3 L5,15.5 C5,16.9 6.1,18 7.5,18 L12,18 M5,10 L12,10 M13,8 L20,8 L20,12 L13,12 Z M13,16 L20,16 L20,20 L13,20 Z"
    readonly property string single: "M4,5 L20,5 L20,19 L4,19 Z M4,16 L9,11 L13,15 L16,12 L20,16"
    readonly property string grid: "M4,4 L10.5,4 L10.5,10.5 L4,10.5 Z M13.5,4 L20,4 L20,10.5 L13.5,10.5 Z M4,13.5 L10.5,13.5 L10.5,20 L4,20 Z M13.5,13.5 L20,13.5 L20,20 L13.5,20 Z"
    readonly property string settings: "M4,7 L20,7 M4,12 L20,12 M4,17 L20,17 M9,4.5 L9,9.5 M15,9.5 L15,14.5 M8,14.5 L8,19.5"
    readonly property string screening: "M4,7 L20,7 M4,17 L20,17 M9,4 L9,10 M15,14 L15,20"
    readonly property string ai: "M10,3 C10.6,7.6 12.4,9.4 17,10 C12.4,10.6 10.6,12.4 10,17 C9.4,12.4 7.6,10.6 3,10 C7.6,9.4 9.4,7.6 10,3 Z M18,14 C18.3,16 18.9,16.7 21,17 C18.9,17.3 18.3,18 18,20 C17.7,18 17.1,17.3 15,17 C17.1,16.7 17.7,16 18,14 Z"
    readonly property string report: "M4,20 L20,20 M7,16.5 L7,11 M11,16.5 L11,5 M15,16.5 L15,8.5 M19,16.5 L19,13"
    readonly property string summary: "M5,6 L19,6 L19,10 L5,10 Z M5,14 L19,14 L19,18 L5,18 Z M8,8 L8.01,8 M8,16 L8.01,16 M12,8 L16,8 M12,16 L16,16"
    readonly property string table: "M4,5 L20,5 L20,19 L4,19 Z M4,10 L20,10 M4,14.5 L20,14.5 M9.5,10 L9.5,19"
    readonly property string foldLeft: "M14.5,6 L8.5,12 L14.5,18"
    readonly property string foldRight: "M9.5,6 L15.5,12 L9.5,18"
    readonly property string sidePanel: "M4,5 L20,5 L20,19 L4,19 Z M14.5,5 L14.5,19"
    readonly property string metrics: "M4,20 L4,4 M4,20 L20,20 M7,16 L11,10 L14,13 L19,6"
    readonly property string move: "M3,6.5 C3,5.7 3.7,5 4.5,5 L9,5 L11,7 L19.5,7 C20.3,7 21,7.7 21,8.5 L21,17.5 C21,18.3 20.3,19 19.5,19 L4.5,19 C3.7,19 3,18.3 3,17.5 Z M8,13 L16,13 M13,10 L16,13 L13,16"
    readonly property string clear: "M4,7 L20,7 M9.5,7 L9.5,4.5 L14.5,4.5 L14.5,7 M6.5,7 L7.5,19.5 L16.5,19.5 L17.5,7 M10.5,11 L10.5,16 M13.5,11 L13.5,16"
    readonly property string moon: "M20,14.5 A8.5,8.5 0 1 1 9.5,4 A6.5,6.5 0 0 0 20,14.5 Z"
    readonly property string whiskers: "M12,12 L20,7.5 M12,12 L5,7 M12,12 L12,21 M12,12 L12.01,12"
    readonly property string profileStars: "M12,4 A8,8 0 1 1 11.99,4 M12,11 L12.01,11 M12,15 L12.01,15"
    readonly property string sky: "M12,3.5 A8.5,8.5 0 1 1 11.99,3.5 M3.5,12 L20.5,12 M12,3.5 C8,8 8,16 12,20.5 M12,3.5 C16,8 16,16 12,20.5"
    readonly property string edited: "M5,19 L5,15.5 L15.5,5 L19,8.5 L8.5,19 Z M13,7.5 L16.5,11"
    readonly property string mosaic: "M3.5,5 L14,5 L14,13.5 L3.5,13.5 Z M10,10.5 L20.5,10.5 L20.5,19 L10,19 Z"
    readonly property string stack: "M12,4 L20,8.5 L12,13 L4,8.5 Z M4,12.5 L12,17 L20,12.5 M4,16 L12,20.5 L20,16"
    readonly property string save: "M12,4 L12,15 M7.5,10.5 L12,15 L16.5,10.5 M5,19.5 L19,19.5"
    // Filled shapes.
    readonly property string play: "M8,5.5 L18.5,12 L8,18.5 Z"
    readonly property string stop: "M7,7 L17,7 L17,17 L7,17 Z"
    // A menu's arrow.
    readonly property string chevronDown: "M 4 8 L 12 16 L 20 8"
    // A check box's mark.
    readonly property string tick: "M5,12.5 L10,17.5 L19,7"

    // Every icon above, by name, for galleries and tests.
    readonly property var names: ["folder", "help", "recent", "tickList", "subfolders", "single", "grid", "settings",
        "screening", "ai", "report", "summary", "table", "foldLeft", "foldRight", "sidePanel", "metrics", "move",
        "clear", "moon", "whiskers", "profileStars", "sky", "edited", "mosaic", "stack", "save", "play", "stop"]
}
