import QtQuick
import QtQuick.Layouts
import Veldrin

// The guide's page for now: its title and the keys the window's tooltips name.
ColumnLayout {
    id: page
    spacing: 10

    readonly property var keys: [
        ["Ctrl+O", "Choose a folder"],
        ["Ctrl+Shift+O", "Open a file: a FITS frame, or any picture"],
        ["Ctrl+Enter, F5", "Scan the folders in the folder box (Shift+F5 reads every frame again)"],
        ["P or W / X or S", "Keep or reject the selected frame"],
        ["Q or U", "Give the frame back to the automatic verdict"],
        ["Up / Down", "The previous or next frame"],
        ["Ctrl+1 … Ctrl+9", "Frame, Sheet, Table, Report, Summary, Mosaics, Annotate, My Stacks, Projects"],
        ["[ / ]", "Fold the rail or the inspector"],
        ["Ctrl+,", "Settings"],
        ["F1", "This guide"],
        ["Esc", "Close the card on top"]
    ]

    Text {
        Layout.leftMargin: 30
        Layout.topMargin: 26
        text: "Guide"
        color: Theme.TextPrimaryBrush
        font.pixelSize: 22
        font.weight: Font.Bold
    }
    SectionLabel {
        Layout.leftMargin: 30
        Layout.topMargin: 6
        text: "SHORTCUTS"
    }
    GridLayout {
        Layout.leftMargin: 30
        Layout.rightMargin: 30
        Layout.bottomMargin: 26
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 18
        rowSpacing: 6
        Repeater {
            model: page.keys.length * 2
            Text {
                required property int index
                readonly property var entry: page.keys[Math.floor(index / 2)]
                Layout.fillWidth: index % 2 === 1
                text: entry[index % 2]
                color: index % 2 === 0 ? Theme.TextPrimaryBrush : Theme.C_C9D3DD
                font.pixelSize: 13
                font.weight: index % 2 === 0 ? Font.DemiBold : Font.Normal
                wrapMode: index % 2 === 1 ? Text.Wrap : Text.NoWrap
            }
        }
    }
}
