import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// Puts the user's logo on the picture, in a corner or in the frame's border below it, at a size and opacity. The
// logo chosen is remembered for the next picture.
EditorCard {
    id: card
    objectName: "LogoCard"
    required property QtObject viewModel
    readonly property QtObject frame: viewModel.Frame
    key: "logo"
    title: "LOGO"
    open: viewModel.Inspector.LogoOpen

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        VCheckBox {
            objectName: "LogoOnCheck"
            text: "Put my logo on the picture"
            enabled: card.frame.HasLogoFile
            checked: card.frame.LogoOn
            onToggled: card.frame.LogoOn = checked
            Layout.fillWidth: true
            ToolTip.visible: hovered
            ToolTip.text: "Shown here and saved with the picture, with or without a frame"
        }
        VButton {
            objectName: "ChooseLogoButton"
            text: "Choose…"
            size: 11
            leftPadding: 9
            rightPadding: 9
            topPadding: 2
            bottomPadding: 2
            ToolTip.visible: hovered
            ToolTip.text: "A PNG, JPG or WebP; a PNG with a transparent background works best. Remembered for the next picture"
            onClicked: logoDialog.open()
        }
    }
    VText {
        objectName: "LogoFileText"
        kind: "muted"
        size: 11
        elide: Text.ElideRight
        Layout.fillWidth: true
        text: card.frame.LogoFileName
        ToolTip.visible: card.frame.HasLogoFile && fileHover.hovered
        ToolTip.text: card.frame.LogoPath
        HoverHandler { id: fileHover }
    }
    ColumnLayout {
        visible: card.frame.LogoOn
        Layout.fillWidth: true
        spacing: 4
        ChoiceRow {
            viewModel: card.frame
            name: "LogoPlaceIndex"
            label: "Place"
            choices: card.frame.LogoPlaceNames
            tip: "In a corner of the picture, or in the frame's border below the picture (in the picture's corner when there is no border there)"
        }
        SettingRow {
            controller: card.controller
            viewModel: card.frame
            name: "LogoSize"
            label: "Size"
            from: 2
            to: 30
            format: "0"
            suffix: "%"
            tip: "The logo's longer side, as a share of the picture's long side"
        }
        SettingRow {
            controller: card.controller
            viewModel: card.frame
            name: "LogoOpacity"
            label: "Opacity"
            from: 0.1
            to: 1
            format: "P0"
        }
    }

    VOpenDialog {
        id: logoDialog
        objectName: "LogoFileDialog"
        title: "Your logo (a PNG with a transparent background works best)"
        nameFilters: ["Pictures (*.png *.jpg *.jpeg *.webp)"]
        onChosen: file => card.frame.SetLogoFile(file)
    }
}
