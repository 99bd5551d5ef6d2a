import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The floating header panel over the frame view: the cards of the frame on screen, filtered by keyword, value or
// comment, and copied as text.
FloatingPanel {
    id: header
    required property QtObject viewModel
    required property QtObject controller
    readonly property QtObject cards: viewModel.Header

    objectName: "HeaderPanel"
    width: 460
    // Over the frame viewer only: hidden in the other views and while the start page covers the viewer, where it
    // would lie over the page's buttons with no picture under it; the open flag stays as it is.
    visible: cards.HeaderOpen && viewModel.Frames.IsSingleView && !viewModel.Start.ShowEmptyPlaceholder
    title: "HEADER"
    note: cards.HeaderTitle
    noteName: "HeaderTitle"
    closeCommand: cards.ToggleHeaderCommand

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        VTextField {
            objectName: "HeaderFilterBox"
            Layout.fillWidth: true
            Layout.minimumHeight: 28
            font.pixelSize: 12
            placeholderText: "Filter by keyword, value or comment"
            text: header.cards.HeaderFilter
            onTextEdited: header.cards.HeaderFilter = text
        }
        Muted {
            objectName: "HeaderCountText"
            Layout.alignment: Qt.AlignVCenter
            text: header.cards.HeaderCountText
        }
    }
    // Every card is made (a header holds a few hundred at most); the list scrolls within 520.
    ScrollView {
        id: cardList
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(cardColumn.implicitHeight, 520)
        contentWidth: availableWidth
        clip: true
        Column {
            id: cardColumn
            width: cardList.availableWidth
            spacing: 1
            Repeater {
                model: header.cards.HeaderShown
                RowLayout {
                    required property var modelData
                    readonly property string text: modelData.Keyword
                    objectName: "HeaderLineItem"
                    width: cardColumn.width
                    spacing: 6
                    Text {
                        Layout.preferredWidth: 92
                        Layout.alignment: Qt.AlignTop
                        text: modelData.Keyword
                        font.family: "monospace"
                        font.pixelSize: 11
                        color: Theme.TextPrimaryBrush
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.Value + (modelData.Comment !== "" ? "  " + modelData.Comment : "")
                        font.pixelSize: 11
                        color: Theme.TextMutedBrush
                        wrapMode: Text.WrapAnywhere
                    }
                }
            }
        }
    }
    VButton {
        objectName: "CopyHeaderButton"
        focusPolicy: Qt.NoFocus
        font.pixelSize: 12
        text: "Copy as text"
        onClicked: header.controller.CopyHeader()
        ToolTip.visible: hovered
        ToolTip.text: "Copy the cards shown (the filter applies) to the clipboard, one per line"
    }
}
