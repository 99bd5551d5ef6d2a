import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The floating build-up panel: the stack growing while it is made, then its replay. A status line, the exposure,
// stars and noise-gain tiles, the pass line, the detail at full size with its one-frame wipe, the stretch, the
// rejected-pixels switch, the noise curve and the drift plot, and the replay slider once the run has ended. While
// stacking its strip offers the run's Cancel, afterwards Compare stacks and the close button.
FloatingPanel {
    id: buildUp
    required property QtObject viewModel
    readonly property QtObject stack: viewModel.Stack
    readonly property QtObject model: viewModel.Stack.BuildUp

    objectName: "BuildUpPanel"
    width: 392
    visible: model.BuildUpVisible && viewModel.Frames.IsSingleView
    title: "BUILD-UP"
    closable: false
    dragTip: "Drag to move the build-up"

    stripContent: [
        VButton {
            objectName: "BuildUpCancelButton"
            visible: buildUp.stack.IsStacking
            text: "Cancel"
            size: 11
            focusPolicy: Qt.NoFocus
            onClicked: buildUp.stack.CancelStack()
        },
        VButton {
            objectName: "BuildUpCompareButton"
            visible: !buildUp.stack.IsStacking && buildUp.viewModel.Compare.CanCompareStacks
            text: "Compare stacks"
            size: 11
            focusPolicy: Qt.NoFocus
            onClicked: {
                buildUp.model.CloseBuildUp()
                buildUp.viewModel.Compare.CompareStacks()
            }
            ToolTip.visible: hovered
            ToolTip.text: "Close the build-up and compare this session's stacks: blink, slider, difference and numbers"
        },
        VButton {
            objectName: "BuildUpCloseButton"
            visible: !buildUp.stack.IsStacking
            kind: "tool"
            text: "✕"
            focusPolicy: Qt.NoFocus
            onClicked: buildUp.model.CloseBuildUp()
            ToolTip.visible: hovered
            ToolTip.text: "Close the build-up"
        }
    ]

    ProgressBar {
        Layout.fillWidth: true
        Layout.preferredHeight: 4
        visible: buildUp.stack.IsStacking
        from: 0
        to: 1
        value: buildUp.stack.StackProgress
    }
    VText {
        objectName: "BuildUpStatusText"
        Layout.fillWidth: true
        text: buildUp.model.BuildUpText
        size: 12
        elide: Text.ElideRight
    }
    GridLayout {
        Layout.fillWidth: true
        visible: buildUp.model.BuildUpStars !== ""
        columns: 3
        columnSpacing: 6
        component FigureTile: Rectangle {
            id: tile
            property string figure
            property string caption
            property string tip
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: tileText.implicitHeight + 10
            color: Theme.C_07090D
            radius: 6
            ColumnLayout {
                id: tileText
                anchors.fill: parent
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                anchors.topMargin: 5
                anchors.bottomMargin: 5
                spacing: 0
                VText {
                    Layout.fillWidth: true
                    text: tile.figure
                    size: 17
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Muted {
                    Layout.fillWidth: true
                    text: tile.caption
                    elide: Text.ElideRight
                }
            }
            HoverHandler { id: tileHover }
            ToolTip.visible: tileHover.hovered
            ToolTip.text: tile.tip
        }
        FigureTile {
            objectName: "BuildUpExposureTile"
            figure: buildUp.model.BuildUpExposure
            caption: "exposure"
            tip: "Exposure of the frames in the stack so far, from their headers"
        }
        FigureTile {
            objectName: "BuildUpStarsTile"
            figure: buildUp.model.BuildUpStars
            caption: buildUp.model.BuildUpStarsGain
            tip: "Stars the detector finds on the picture, and how many more than in one frame: faint ones come out of "
                + "the noise as frames are added"
        }
        FigureTile {
            objectName: "BuildUpCleanerTile"
            figure: buildUp.model.BuildUpCleaner
            caption: "less noise"
            tip: buildUp.model.BuildUpCleanerTip
        }
    }
    Muted {
        objectName: "BuildUpPassText"
        Layout.fillWidth: true
        visible: buildUp.model.BuildUpPass !== ""
        text: buildUp.model.BuildUpPass
        working: true
        elide: Text.ElideRight
        HoverHandler { id: passHover }
        ToolTip.visible: passHover.hovered
        ToolTip.text: "Each pixel is compared with the other frames to drop satellite trails, cosmic rays and hot "
            + "pixels. Red shows where they are (bright: the frame just checked)."
            + (buildUp.model.BuildUpPassTip !== "" ? "\n" + buildUp.model.BuildUpPassTip : "")
    }
    Rectangle {
        id: detail
        objectName: "BuildUpCrop"
        Layout.preferredWidth: 360
        Layout.preferredHeight: 240
        color: Theme.C_07090D
        clip: true
        PictureItem {
            objectName: "BuildUpCropImage"
            fit: false
            image: buildUp.model.BuildUpCrop
            width: imageSize.width
            height: imageSize.height
        }
        Item {
            objectName: "BuildUpWipe"
            visible: buildUp.model.CropWipeVisible
            width: Math.min(buildUp.model.CropWipeWidth, detail.width)
            height: parent.height
            clip: true
            PictureItem {
                fit: false
                image: buildUp.model.BuildUpSingleCrop
                width: imageSize.width
                height: imageSize.height
            }
            Rectangle {
                x: parent.width - 1.5
                width: 1.5
                height: parent.height
                color: Theme.C_E6EDF3
            }
        }
        component CornerLabel: Rectangle {
            property alias text: label.text
            visible: buildUp.model.CropWipeVisible
            color: Theme.C_B0000000
            radius: 3
            width: label.implicitWidth + 10
            height: label.implicitHeight + 2
            VText {
                id: label
                anchors.centerIn: parent
                size: 10
            }
        }
        CornerLabel {
            x: 6
            y: 6
            text: "1 frame"
        }
        CornerLabel {
            objectName: "BuildUpStackLabel"
            x: detail.width - width - 6
            y: 6
            text: buildUp.model.BuildUpStackLabel
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            onPositionChanged: mouse => {
                if (buildUp.model.BuildUpCompare)
                    buildUp.model.CropWipeWidth = Math.max(0, Math.min(mouse.x, detail.width))
            }
            ToolTip.visible: containsMouse
            ToolTip.delay: 600
            ToolTip.text: "The middle of the frame at full size: this is where the noise goes away"
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Muted {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: "Click the picture to choose the area shown here."
            wrapMode: Text.Wrap
        }
        VButton {
            objectName: "BuildUpOneFrameToggle"
            text: "1 frame"
            size: 11
            checkable: true
            checked: buildUp.model.BuildUpCompare
            focusPolicy: Qt.NoFocus
            onToggled: buildUp.model.BuildUpCompare = checked
            ToolTip.visible: hovered
            ToolTip.text: "Compare with one frame: the left of the detail is the reference frame alone, up to the pointer"
        }
        VButton {
            objectName: "BuildUpMiddleButton"
            text: "Middle"
            size: 11
            focusPolicy: Qt.NoFocus
            onClicked: buildUp.model.CropToMiddle()
            ToolTip.visible: hovered
            ToolTip.text: "Back to the middle of the frame"
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        VText {
            Layout.alignment: Qt.AlignVCenter
            text: "Stretch"
            size: 12
        }
        VSlider {
            objectName: "BuildUpStretchSlider"
            Layout.fillWidth: true
            from: 0
            to: 2
            stepSize: 1
            snapMode: Slider.SnapAlways
            focusPolicy: Qt.NoFocus
            value: buildUp.model.BuildUpStretchValue
            onMoved: buildUp.model.BuildUpStretchValue = value
            SliderReset.property: "BuildUpStretchValue"
            SliderReset.values: buildUp.model
            ToolTip.visible: hovered
            ToolTip.text: "Normal, Strong, Extreme: stretch harder to bring out faint detail (picture and crop)"
        }
        VText {
            objectName: "BuildUpStretchName"
            Layout.minimumWidth: 52
            Layout.alignment: Qt.AlignVCenter
            text: buildUp.model.BuildUpStretchName
            size: 12
        }
    }
    Muted {
        objectName: "BuildUpRemakingText"
        visible: buildUp.model.IsRemakingCrop
        text: "Re-making the detail for this area…"
        working: true
    }
    VCheckBox {
        objectName: "BuildUpRejectedCheck"
        visible: buildUp.model.CanShowRejected
        text: "Show what the second pass left out (red)"
        font.pixelSize: 11
        checked: buildUp.model.BuildUpShowRejected
        onToggled: buildUp.model.BuildUpShowRejected = checked
        ToolTip.visible: hovered
        ToolTip.text: "On the finished stack: where pixels were left out as outliers - satellite trails, planes, "
            + "cosmic rays, hot pixels"
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        NoiseCurve {
            objectName: "NoiseCurve"
            Layout.fillWidth: true
            Layout.preferredHeight: 92
            points: buildUp.model.BuildUpPoints
            current: buildUp.model.BuildUpCurrent
            nightVision: Theme.Night
            HoverHandler { id: noiseHover }
            ToolTip.visible: noiseHover.hovered
            ToolTip.text: "Noise of the stack against frames added. Dashed: what the weights say it should be. "
                + "Color: thin red, green and blue lines for each plane"
        }
        DriftPlot {
            objectName: "DriftPlot"
            Layout.preferredWidth: 96
            Layout.preferredHeight: 92
            points: buildUp.model.BuildUpDrift
            current: buildUp.model.BuildUpCurrent
            nightVision: Theme.Night
            HoverHandler { id: driftHover }
            ToolTip.visible: driftHover.hovered
            ToolTip.text: "Where each frame pointed against the reference (the circle): dithering scatters around "
                + "it, a drifting mount walks away. Below: the shown frame's shift and rotation"
        }
    }
    VSlider {
        objectName: "BuildUpReplaySlider"
        Layout.fillWidth: true
        visible: !buildUp.stack.IsStacking
        from: 1
        to: Math.max(1, buildUp.model.BuildUpCount)
        stepSize: 1
        snapMode: Slider.SnapAlways
        focusPolicy: Qt.NoFocus
        value: buildUp.model.BuildUpIndex
        onMoved: buildUp.model.BuildUpIndex = value
        ToolTip.visible: hovered
        ToolTip.text: "Drag to replay: the stack after this many frames"
    }
}
