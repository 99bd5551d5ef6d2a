import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The guide card: the guide's page in a scroll view, a link to the about card and a close button. A press on the
// dimmed area itself closes it, one inside does not.
ModalCard {
    id: guide
    required property QtObject viewModel
    readonly property QtObject prompts: viewModel.Prompts

    shown: prompts.GuideVisible
    cardName: "GuideCard"
    cardWidth: 860
    topMargin: 30
    bottomMargin: 30
    stretch: true
    onBackdropPressed: prompts.CloseGuideCommand.Run()

    deferred: Component {
        Item {
            anchors.fill: parent
            clip: true

            // Each opening starts at the top of the guide.
            Connections {
                target: guide
                function onShownChanged() {
                    if (guide.shown)
                        scroll.contentItem.contentY = 0
                }
            }
            ScrollView {
                id: scroll
                objectName: "GuideScroll"
                anchors.fill: parent
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                contentWidth: availableWidth
                // The page's margins: 34 at the sides, 26 above and 30 below; it is at most 760 wide.
                Item {
                    width: scroll.availableWidth
                    implicitHeight: guideView.implicitHeight + 56
                    GuideView {
                        id: guideView
                        x: 34
                        y: 26
                        width: Math.min(760, parent.width - 68)
                        contact: guide.prompts.GuideContact
                    }
                }
            }
            VButton {
                objectName: "GuideAboutLink"
                kind: "link"
                text: "About Veldrin"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 16
                anchors.rightMargin: 52
                onClicked: guide.prompts.OpenAboutCommand.Run()
            }
            VButton {
                objectName: "GuideCloseButton"
                kind: "tool"
                text: "✕"
                font.pixelSize: 14
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 14
                anchors.rightMargin: 14
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Close (Esc)"
                onClicked: guide.prompts.CloseGuideCommand.Run()
            }
        }
    }
}
