import QtQuick
import Veldrin

// A card over a dimmed backdrop that covers the whole view. The backdrop takes every press and wheel turn meant for
// what lies below; a press on the dimmed area itself emits backdropPressed (the card decides whether that closes
// it), and a press inside the card never reaches the backdrop. `deep` dims as the welcome and about cards do.
// The card is `cardWidth` wide (never wider than the view less the side margins), as high as its content (never
// higher than the view less the margins) or, with `stretch`, as high as the margins leave; centred both ways.
// `framed` gives it the panel look ("card"); otherwise its content draws its own. The content is the first item
// given, which fills the card inside `padding`; or, for a card that is seldom opened, `deferred`: a component made at
// the card's first showing and kept from then on, so the window's first frame does not wait for it. A deferred card
// likely to be opened soon sets `ahead` once it may be: its content is then built between frames while it is hidden,
// and finished at once should it be shown before it is done.
Rectangle {
    id: modal
    property bool shown: false
    property bool deep: false
    property bool framed: true
    property bool stretch: false
    property real cardWidth: 400
    property real padding: 0
    property real sideMargin: 0
    property real topMargin: 0
    property real bottomMargin: 0
    property string cardName: ""
    property Component deferred: null
    property bool made: false
    property bool ahead: false
    readonly property alias card: face
    default property alias content: body.data
    signal backdropPressed()

    anchors.fill: parent
    onShownChanged: if (shown) made = true
    onAheadChanged: if (ahead) made = true
    Component.onCompleted: if (shown || ahead) made = true
    color: deep ? Theme.C_E6040609 : Theme.C_B0000000
    visible: shown

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onPressed: modal.backdropPressed()
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: face
        objectName: modal.cardName
        readonly property Item first: modal.deferred ? later.item : body.children.length > 0 ? body.children[0] : null
        readonly property real room: modal.height - modal.topMargin - modal.bottomMargin
        width: Math.max(0, Math.min(modal.cardWidth, modal.width - 2 * modal.sideMargin))
        height: Math.max(0, modal.stretch ? room
            : Math.min(room, (first ? first.implicitHeight : 0) + 2 * modal.padding))
        x: (modal.width - width) / 2
        y: modal.topMargin + (room - height) / 2
        color: modal.framed ? Theme.PanelBgBrush : "transparent"
        border.width: modal.framed ? 1 : 0
        border.color: Theme.PanelBorderBrush
        radius: 10

        // Presses inside the card stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }

        Item {
            id: body
            anchors.fill: parent
            anchors.margins: modal.padding
        }
        Loader {
            id: later
            objectName: modal.cardName !== "" ? modal.cardName + "Content" : ""
            anchors.fill: body
            active: modal.deferred !== null && modal.made
            asynchronous: !modal.shown
            sourceComponent: modal.deferred
        }
    }
}
