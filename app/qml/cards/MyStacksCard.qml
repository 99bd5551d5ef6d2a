import QtQuick
import QtQuick.Layouts
import Veldrin

// My Stacks shown over the window from the program's menu; a click on a card shows its stack and closes it.
ModalCard {
    id: host
    required property QtObject viewModel
    readonly property QtObject library: viewModel.Library

    shown: library.IsOpen
    cardName: "MyStacksCard"
    cardWidth: 1080
    stretch: true
    topMargin: 40
    bottomMargin: 40
    sideMargin: 40
    padding: 18
    onBackdropPressed: library.CloseView()

    deferred: Component {
        ColumnLayout {
            anchors.fill: parent
            MyStacksView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                library: host.library
                onShown: host.library.CloseView()
            }
            VButton {
                Layout.alignment: Qt.AlignRight
                text: "Close"
                onClicked: host.library.CloseView()
            }
        }
    }
}
