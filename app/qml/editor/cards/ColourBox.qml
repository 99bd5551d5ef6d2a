import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// A row choosing one of the frame's colours: the name, and a box whose items and chosen item show a swatch beside
// the colour's name. The model's `name` holds the chosen index (<name>Index) and the record (<name>).
RowLayout {
    id: row
    required property QtObject viewModel
    required property string name
    required property string boxName
    property string label: ""
    spacing: 6
    Layout.fillWidth: true

    VText {
        text: row.label
        size: 12
        Layout.preferredWidth: 96
        Layout.alignment: Qt.AlignVCenter
    }
    VComboBox {
        id: box
        objectName: row.boxName
        Layout.fillWidth: true
        Layout.minimumHeight: 26
        font.pixelSize: 12
        model: row.viewModel.FrameColours
        currentIndex: row.viewModel[row.name + "Index"]
        onActivated: index => row.viewModel[row.name + "Index"] = index
        contentItem: Item {
            implicitHeight: 26
            ColourChoiceRow {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                choice: row.viewModel[row.name]
            }
        }
        delegate: ItemDelegate {
            id: item
            required property var modelData
            required property int index
            width: ListView.view ? ListView.view.width : implicitWidth
            highlighted: box.highlightedIndex === index
            contentItem: ColourChoiceRow {
                objectName: "ColourRow"
                choice: item.modelData
            }
            background: Rectangle {
                color: item.highlighted ? Theme.C_1E2A3C : "transparent"
            }
        }
        popup.height: Math.min(320, popup.contentItem.implicitHeight + 2)
    }
}
