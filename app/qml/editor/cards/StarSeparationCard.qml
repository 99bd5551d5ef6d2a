import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Takes the stars out into a layer of their own with the outside program found (StarXTerminator or StarNet2),
// or leaves a stars layer out. Dimmed while there is neither a program nor a stars layer.
ToolCard {
    id: card
    required property QtObject viewModel
    readonly property QtObject tools: viewModel.OutsideTools

    objectName: "StarsCard"
    key: "stars"
    title: "STAR SEPARATION"
    open: viewModel.Inspector.StarsToolOpen
    badge: tools.StarToolBadge
    dimmed: !tools.ShowStarButtons

    VText {
        objectName: "StarsIntroText"
        visible: card.tools.ShowStarButtons
        kind: "muted"
        size: 11
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        text: "Separate the stars to stretch the nebulosity on its own, or lay the stars of another picture over it."
    }
    Flow {
        visible: card.tools.ShowStarButtons
        Layout.fillWidth: true
        spacing: 6
        VButton {
            objectName: "RemoveStarsButton"
            kind: "accent"
            text: "Remove stars"
            visible: card.viewModel.CanRemoveStars
            enabled: card.tools.StarToolAvailable && card.viewModel.Idle
            ToolTip.visible: hovered
            ToolTip.text: card.tools.StarToolName + " takes the stars out; they become a layer of their own"
            onClicked: card.controller.OnRemoveStars()
        }
        VButton {
            id: starsFromButton
            objectName: "StarsFromButton"
            kind: "accent"
            text: "Stars from…"
            enabled: card.tools.StarToolAvailable && card.viewModel.Idle
            ToolTip.visible: hovered
            ToolTip.text: "Lay the stars of another picture over this picture without its stars"
            onClicked: starsFromMenu.openUnder(starsFromButton)
        }
        VButton {
            objectName: "DropStarsButton"
            kind: "accent"
            text: "Drop stars"
            visible: card.viewModel.HasStars
            enabled: card.viewModel.Idle
            ToolTip.visible: hovered
            ToolTip.text: "Leave the stars out of the picture"
            onClicked: card.controller.OnDropStars()
        }
    }
    StarsFromMenu {
        id: starsFromMenu
        controller: card.controller
        viewModel: card.viewModel
    }
    VCheckBox {
        objectName: "StarUnscreenCheck"
        text: "Unscreen the stars"
        visible: card.tools.CanUnscreen
        checked: card.viewModel.Sharpen.StarUnscreen
        onToggled: card.viewModel.Sharpen.StarUnscreen = checked
        ToolTip.visible: hovered
        ToolTip.text: "Takes the stars out so that screening them back gives the picture as it was. StarXTerminator only."
    }
    VText {
        objectName: "StarsNoteText"
        visible: text !== ""
        kind: "muted"
        size: 11
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        text: card.tools.StarToolNote
    }
}
