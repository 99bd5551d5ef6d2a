import QtQuick
import QtQuick.Controls
import Veldrin

// Every control of the kit once, on the window background: what the night-vision test looks at.
Window {
    width: 640
    height: 520
    visible: true
    color: Theme.AppBgBrush

    Flow {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10
        VButton { text: "Plain" }
        VButton { text: "Accent"; kind: "accent" }
        VButton { text: "Stop"; kind: "stop" }
        VButton { text: "Danger"; kind: "danger" }
        Repeater {
            model: ["link", "nextstep", "menuitem", "recent", "rowmove", "rowlink", "colhead", "fold", "icon", "side",
                "feature"]
            VButton { required property string modelData; kind: modelData; text: modelData }
        }
        VButton { text: "good link"; kind: "link"; tone: "good" }
        VButton { text: "move"; kind: "rowmove"; tone: "warn" }
        VButton { kind: "tool"; contentItem: Icon { path: Icons.folder; colour: Theme.TextMutedBrush } }
        SegToggle { text: "Off" }
        SegToggle { text: "On"; checked: true }
        Repeater {
            model: ["seg", "tab", "blink", "side"]
            SegToggle { required property string modelData; kind: modelData; text: modelData; checked: true }
        }
        VText { kind: "h1"; text: "Title" }
        VText { kind: "warn"; text: "warning" }
        VText { kind: "metric"; text: "12.5 px" }
        Chip { VText { text: "chip" } }
        Segment { views: true; SegToggle { kind: "seg"; text: "in a segment" } }
        Segment {
            views: true
            Row {
                spacing: 2
                SegToggle { kind: "view"; iconPath: Icons.single; text: "Single"; checked: true }
                SegToggle { kind: "view"; iconPath: Icons.grid; text: "Grid" }
            }
        }
        SegToggle { kind: "side"; iconPath: Icons.table; text: "Frames"; checked: true }
        VButton { kind: "side"; iconPath: Icons.settings; text: "Settings" }
        VCheckBox { text: "Checked"; checked: true }
        VCheckBox { text: "Unchecked" }
        VCheckBox { text: "Disabled"; checked: true; enabled: false }
        Tile { width: 40; height: 30; selected: true }
        Repeater {
            model: Icons.names
            Icon { required property string modelData; path: Icons[modelData]; colour: Theme.InfoBrush }
        }
        Muted { text: "muted text" }
        SectionLabel { text: "LABEL" }
        Card { width: 80; height: 40 }
        Hud { Text { text: "hud"; color: Theme.TextPrimaryBrush } }
        Rectangle { width: 20; height: 20; color: Theme.GoodBrush }
        Rectangle { width: 20; height: 20; color: Theme.InfoBrush }
        Rectangle { width: 20; height: 20; color: Theme.C_5AAAD2 }
        VListBox {
            width: 110
            height: 96
            model: 3
            currentIndex: 1
            delegate: VListItem { required property int index; text: "item " + index }
        }
        VExpander {
            width: 110
            title: "Expander"
            expanded: true
            Muted { text: "folded away" }
        }
        GridCell {
            width: 110
            color: Theme.C_0E131B
            VText { anchors.verticalCenter: parent.verticalCenter; text: "cell 12.5" }
        }
    }

    Flyout {
        x: 420
        y: 440
        visible: true
        contentItem: VText { text: "in a flyout" }
    }
}
