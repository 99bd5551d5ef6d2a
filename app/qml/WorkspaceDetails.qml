import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The inspector pane at the workspace's right edge: its splitter, then the folded strip or the open dock with
// the selected frame's sections (frame, star profile, across the field, file, measurements) and the move actions.
RowLayout {
    id: inspector
    required property QtObject viewModel
    required property QtObject controller
    readonly property QtObject model: viewModel.Inspector
    readonly property QtObject frames: viewModel.Frames
    readonly property QtObject preview: viewModel.Preview
    readonly property QtObject row: frames.SelectedRow
    // The AI scoring group shows only while AI scoring is offered, which this program does not do; a test turns it
    // on to check what its rows are bound to.
    property bool aiFeatures: viewModel.AiFeatures
    readonly property bool stackInspector: viewModel.ShownStack.StackShown && frames.IsSingleView
    // The dock's width as shown: the width asked for, or less where the window is too narrow for it.
    property real dockWidth: model.InspectorWidth
    spacing: 0

    // A label and its value in a fact grid; the values form a column at the right edge.
    component Fact: RowLayout {
        id: fact
        property string label
        property string labelTip: ""
        property string value
        property string valueTip: ""
        property color valueColour: Theme.TextPrimaryBrush
        property string valueName: "FactValue"
        // More of the value, drawn in its own colour (the star size in arcseconds beside the pixels).
        property string extra: ""
        Layout.fillWidth: true
        spacing: 8
        Muted {
            Layout.fillWidth: true
            text: fact.label
            elide: Text.ElideRight
            ToolTip.visible: fact.labelTip !== "" && labelHover.hovered
            ToolTip.text: fact.labelTip
            HoverHandler { id: labelHover }
        }
        VText {
            objectName: fact.valueName
            kind: "metric"
            textFormat: fact.extra !== "" ? Text.StyledText : Text.PlainText
            text: fact.extra !== "" ? fact.value + " <font color=\"" + Theme.C_8FA6BF + "\">" + fact.extra + "</font>"
                : fact.value
            color: fact.valueColour
            ToolTip.visible: fact.valueTip !== "" && valueHover.hovered
            ToolTip.text: fact.valueTip
            HoverHandler { id: valueHover }
        }
    }

    Rectangle {
        objectName: "InspectorSplitter"
        Layout.fillHeight: true
        Layout.preferredWidth: 6
        visible: inspector.model.ShowInspectorDock
        color: Theme.C_1B212B
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SplitHCursor
            preventStealing: true
            onPressed: mouse => inspector.controller.PressInspectorSplitter(mapToItem(null, mouse.x, 0).x,
                                                                                  inspector.dockWidth)
            onPositionChanged: mouse => inspector.controller.MoveSplitter(mapToItem(null, mouse.x, 0).x)
            onReleased: inspector.controller.EndSplitterDrag()
            onCanceled: inspector.controller.EndSplitterDrag()
        }
    }

    Rectangle {
        objectName: "InspectorStrip"
        Layout.fillHeight: true
        Layout.preferredWidth: 30
        visible: inspector.model.ShowInspectorStrip
        color: Theme.C_0E131B
        Rectangle {
            width: 1
            height: parent.height
            color: Theme.C_1B212B
        }
        VButton {
            objectName: "InspectorUnfoldButton"
            kind: "fold"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 10
            focusPolicy: Qt.NoFocus
            iconPath: Icons.foldLeft
            onClicked: inspector.model.ToggleInspectorCommand.Run()
            ToolTip.visible: hovered
            ToolTip.text: "Show the inspector: star profile and measurements - key ]"
        }
    }

    Rectangle {
        objectName: "InspectorDock"
        Layout.fillHeight: true
        Layout.preferredWidth: inspector.dockWidth
        visible: inspector.model.ShowInspectorDock
        color: Theme.C_0E131B
        Rectangle {
            width: 1
            height: parent.height
            color: Theme.C_1B212B
        }

        // What the dock shows, made after the window's first frame while the dock is folded or away.
        LaterPart {
            anchors.fill: parent
            anchors.leftMargin: 1
            sourceComponent: ColumnLayout {
                spacing: 0

                VButton {
                    objectName: "InspectorFoldButton"
                    kind: "fold"
                    Layout.alignment: Qt.AlignRight
                    Layout.topMargin: 6
                    Layout.rightMargin: 8
                    focusPolicy: Qt.TabFocus
                    iconPath: Icons.foldRight
                    onClicked: inspector.model.ToggleInspectorCommand.Run()
                    ToolTip.visible: hovered
                    ToolTip.text: "Fold the inspector away - key ]"
                }

                ScrollView {
                    id: scroller
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    clip: true

                    ColumnLayout {
                        id: sections
                        x: 14
                        width: scroller.availableWidth - 28
                        spacing: 18

                        // The frame sections; the stack's own section takes their place while a stack is shown.
                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: !inspector.stackInspector
                            spacing: 18

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    visible: !inspector.frames.IsSingleView
                                    spacing: 6
                                    SectionLabel { text: "FRAME" }
                                    VText {
                                        objectName: "InspectorFrameName"
                                        Layout.fillWidth: true
                                        visible: inspector.frames.HasSelection
                                        text: inspector.row ? inspector.row.Name : ""
                                        size: 12
                                        wrapMode: Text.WrapAnywhere
                                    }
                                    Rectangle {
                                        objectName: "InspectorVerdictPill"
                                        visible: inspector.frames.HasSelection
                                        width: pillText.implicitWidth + 20
                                        height: pillText.implicitHeight + 6
                                        radius: 9
                                        color: inspector.row ? inspector.controller.Colour(inspector.row.VerdictBackground)
                                            : "transparent"
                                        Text {
                                            id: pillText
                                            anchors.centerIn: parent
                                            text: inspector.row ? inspector.row.VerdictText : ""
                                            font.pixelSize: 11
                                            font.weight: Font.DemiBold
                                            color: inspector.row ? inspector.controller.Colour(inspector.row.VerdictForeground)
                                                : Theme.TextPrimaryBrush
                                        }
                                    }
                                    VText {
                                        objectName: "InspectorReasons"
                                        Layout.fillWidth: true
                                        visible: inspector.frames.HasSelectedReasons
                                        text: inspector.frames.SelectedReasonsBrief
                                        color: Theme.WarnBrush
                                        size: 12
                                        wrapMode: Text.Wrap
                                        ToolTip.visible: reasonsHover.hovered && inspector.frames.SelectedReasonsFull !== undefined
                                        ToolTip.text: inspector.frames.SelectedReasonsFull ?? ""
                                        HoverHandler { id: reasonsHover }
                                    }
                                }
                                VText {
                                    objectName: "InspectorWarnings"
                                    Layout.fillWidth: true
                                    visible: inspector.row !== null && inspector.row.HasWarnings && !inspector.frames.IsSingleView
                                    text: inspector.frames.SelectedWarningsBrief
                                    color: Theme.C_7FB2D8
                                    size: 12
                                    wrapMode: Text.Wrap
                                    ToolTip.visible: warningsHover.hovered && inspector.frames.SelectedWarningsFull !== undefined
                                    ToolTip.text: inspector.frames.SelectedWarningsFull ?? ""
                                    HoverHandler { id: warningsHover }
                                }
                                Muted {
                                    objectName: "InspectorEmptyHint"
                                    Layout.fillWidth: true
                                    visible: !inspector.frames.HasSelection
                                    text: "Select a frame to see its measurements."
                                    wrapMode: Text.Wrap
                                }
                            }

                            ColumnLayout {
                                objectName: "StarProfileSection"
                                Layout.fillWidth: true
                                visible: inspector.preview.HasStarProfile || inspector.preview.IsPlaying
                                spacing: 6
                                SectionLabel { text: "STAR PROFILE" }
                                Rectangle {
                                    Layout.alignment: Qt.AlignHCenter
                                    visible: inspector.preview.HasStarProfile
                                    implicitWidth: 184
                                    implicitHeight: 184
                                    radius: 8
                                    color: Theme.C_07090D
                                    PictureItem {
                                        objectName: "StarProfileImage"
                                        anchors.centerIn: parent
                                        width: 176
                                        height: 176
                                        fit: true
                                        smooth: false
                                        image: inspector.preview.StarProfile
                                        ToolTip.visible: profileHover.hovered
                                        ToolTip.text: "Every measured star of this frame, averaged on its centre and magnified. "
                                            + "Round means good; an oval means the stars are trailed."
                                        HoverHandler { id: profileHover }
                                    }
                                }
                                Muted {
                                    objectName: "StarProfileCaption"
                                    Layout.fillWidth: true
                                    text: inspector.preview.StarProfileCaption
                                    wrapMode: Text.Wrap
                                    horizontalAlignment: Text.AlignHCenter
                                }
                            }

                            ColumnLayout {
                                objectName: "AcrossTheFieldSection"
                                Layout.fillWidth: true
                                visible: inspector.preview.HasOptics
                                spacing: 8
                                SectionLabel { text: "ACROSS THE FIELD" }
                                // A positioner, not a grid layout: the tiles come and go with each frame, also while the
                                // inspector is hidden, and a hidden layout keeps the places of tiles already destroyed
                                // until it is shown and laid out again, which then reads them.
                                Grid {
                                    id: regionTiles
                                    Layout.fillWidth: true
                                    visible: inspector.preview.RegionTiles.length > 0
                                    columns: 3
                                    columnSpacing: 4
                                    rowSpacing: 4
                                    Repeater {
                                        model: inspector.preview.RegionTiles
                                        ColumnLayout {
                                            objectName: "RegionTile"
                                            required property var modelData
                                            readonly property string text: modelData.Label
                                            // From the sections' width, which no tile changes: a width read from the
                                            // grid itself would come back to it through the grid's own size.
                                            width: (sections.width - 2 * regionTiles.columnSpacing) / 3
                                            spacing: 2
                                            Rectangle {
                                                Layout.fillWidth: true
                                                Layout.preferredHeight: width
                                                radius: 6
                                                color: Theme.C_07090D
                                                clip: true
                                                PictureItem {
                                                    anchors.fill: parent
                                                    anchors.margins: 2
                                                    fit: true
                                                    smooth: false
                                                    image: modelData.Image
                                                }
                                            }
                                            Muted {
                                                Layout.fillWidth: true
                                                text: modelData.Label
                                                horizontalAlignment: Text.AlignHCenter
                                                elide: Text.ElideRight
                                            }
                                        }
                                    }
                                }
                                FwhmMapView {
                                    objectName: "FwhmMapView"
                                    Layout.fillWidth: true
                                    Layout.topMargin: 6
                                    Layout.preferredHeight: implicitHeight
                                    visible: inspector.preview.HasFieldMap
                                    map: inspector.preview.FieldMap
                                    nightVision: Theme.Night
                                    ToolTip.visible: mapHover.hovered
                                    ToolTip.text: "Median star size (FWHM) in each part of the frame, colored against the frame's median"
                                    HoverHandler { id: mapHover }
                                }
                                Row {
                                    Layout.alignment: Qt.AlignHCenter
                                    visible: inspector.preview.HasFieldMap
                                    spacing: 10
                                    Repeater {
                                        model: [
                                            { "colour": Theme.C_3A8FD6, "text": "sharper" },
                                            { "colour": Theme.C_26313F, "text": "typical" },
                                            { "colour": Theme.WarnBrush, "text": "larger" },
                                            { "colour": Theme.BadBrush, "text": "30%+ larger" }
                                        ]
                                        Row {
                                            required property var modelData
                                            spacing: 4
                                            Rectangle {
                                                anchors.verticalCenter: parent.verticalCenter
                                                width: 10
                                                height: 10
                                                radius: 2
                                                color: modelData.colour
                                            }
                                            Muted { text: modelData.text }
                                        }
                                    }
                                }
                                VText {
                                    objectName: "OpticsCaption"
                                    Layout.fillWidth: true
                                    text: inspector.preview.OpticsCaption
                                    size: 12
                                    wrapMode: Text.Wrap
                                }
                            }

                            ColumnLayout {
                                objectName: "FileSection"
                                Layout.fillWidth: true
                                visible: inspector.frames.HasSelection
                                spacing: 8
                                SectionLabel { text: "FILE" }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 7
                                    Repeater {
                                        model: [
                                            ["Object", "Object"], ["Camera", "Camera"], ["Taken", "Captured"],
                                            ["Size", "Dimensions"], ["Filter", "Filter"], ["Exposure", "ExposureText"],
                                            ["Altitude", "Altitude"], ["Airmass", "Airmass"]
                                        ]
                                        Fact {
                                            required property var modelData
                                            valueName: "FileFactValue"
                                            label: modelData[0]
                                            value: inspector.row ? inspector.row[modelData[1]] : ""
                                        }
                                    }
                                }
                                Muted {
                                    objectName: "NotMeasuredHint"
                                    Layout.fillWidth: true
                                    visible: inspector.row !== null && !inspector.row.IsMeasured
                                    text: "Not measured yet. Turn Metrics on and press Scan to measure the folder."
                                    wrapMode: Text.Wrap
                                    lineHeight: 15
                                    lineHeightMode: Text.FixedHeight
                                }
                            }

                            ColumnLayout {
                                objectName: "MeasurementsSection"
                                Layout.fillWidth: true
                                visible: inspector.row !== null && inspector.row.IsMeasured
                                spacing: 8
                                SectionLabel { text: "MEASUREMENTS" }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 7
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "Trailing"
                                        labelTip: "How much longer than wide the stars are, on average across the frame"
                                        value: inspector.row ? inspector.row.TrailPercent : ""
                                        valueTip: inspector.row ? "Ellipticity " + inspector.row.TrailEllip.toFixed(3) : ""
                                    }
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "Trail angle"
                                        value: inspector.row ? inspector.row.TrailAngle : ""
                                    }
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "FWHM"
                                        value: inspector.row ? inspector.row.Fwhm.toFixed(2) : ""
                                        extra: inspector.row ? inspector.row.FwhmArcsec : ""
                                    }
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "Stars"
                                        value: inspector.row ? String(inspector.row.Stars) : ""
                                    }
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "Star SNR"
                                        labelTip: "How well the brightest stars stand out of the noise (median of the 200 brightest). "
                                            + "Higher means deeper: longer exposure, or a darker, clearer sky."
                                        value: inspector.row ? inspector.row.SnrCell : ""
                                    }
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "Cloud"
                                        labelTip: "Starlight lost to cloud: how much dimmer the stars are than the session's clear "
                                            + "frames - or, where no star can be matched, the share of its usual stars missing. "
                                            + "100% = clouded out."
                                        value: inspector.row ? inspector.row.Cloud : ""
                                        valueTip: inspector.row ? inspector.row.CloudTip : ""
                                        valueColour: inspector.row ? inspector.controller.Colour(inspector.row.CloudForeground)
                                            : Theme.TextPrimaryBrush
                                    }
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "Patchy sky glow"
                                        labelTip: "How far the brightest patches of sky sit above the session's usual sky, as a share "
                                            + "of the pixel noise - light pollution lit up by broken cloud. Even cloud cover is "
                                            + "smooth and barely shows here: see Cloud. Clear frames stay under ~10%."
                                        value: inspector.row ? inspector.row.CloudGlow : ""
                                        valueColour: inspector.row ? inspector.controller.Colour(inspector.row.GlowForeground)
                                            : Theme.TextPrimaryBrush
                                    }
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "Sky vs session"
                                        value: inspector.row ? inspector.row.SkyRatio : ""
                                    }
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "FWHM vs session"
                                        value: inspector.row ? inspector.row.FwhmRatio : ""
                                    }
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "Stars vs session"
                                        value: inspector.row ? inspector.row.StarRatio : ""
                                    }
                                    Fact {
                                        valueName: "MeasurementValue"
                                        label: "Session size"
                                        value: inspector.row ? inspector.row.SessionSize : ""
                                    }
                                }
                            }
                        }

                        StackStatsSection {
                            Layout.fillWidth: true
                            visible: inspector.stackInspector
                            stats: inspector.viewModel.StackStats
                            shown: inspector.viewModel.ShownStack
                        }

                        ColumnLayout {
                            objectName: "AiScoringSection"
                            Layout.fillWidth: true
                            visible: inspector.aiFeatures && inspector.row !== null && !inspector.stackInspector
                            spacing: 6
                            SectionLabel { text: "AI SCORING" }
                            VComboBox {
                                objectName: "AiModelBox"
                                Layout.fillWidth: true
                                font.pixelSize: 12
                                visible: inspector.viewModel.AiScoring.HasSeveralCnnModels
                                model: inspector.viewModel.AiScoring.CnnModels
                                currentIndex: inspector.viewModel.AiScoring.CnnModels.indexOf(inspector.viewModel.AiScoring.SelectedCnnModel)
                                onActivated: index => inspector.viewModel.AiScoring.SelectedCnnModel = inspector.viewModel.AiScoring.CnnModels[index]
                            }
                            VButton {
                                objectName: "AiScoreButton"
                                Layout.fillWidth: true
                                focusPolicy: Qt.TabFocus
                                text: "Score with the AI model"
                                enabled: inspector.viewModel.AiScoring.CanScoreSelectedWithAi
                                onClicked: inspector.viewModel.AiScoring.ScoreSelectedWithAiAsync()
                            }
                        }

                        ColumnLayout {
                            objectName: "ActionsSection"
                            Layout.fillWidth: true
                            Layout.bottomMargin: 16
                            visible: inspector.viewModel.Move.ShowMoveActions && !inspector.stackInspector
                            spacing: 6
                            SectionLabel { text: "ACTIONS" }
                            VButton {
                                objectName: "MoveRejectedAction"
                                Layout.fillWidth: true
                                focusPolicy: Qt.TabFocus
                                text: inspector.viewModel.Summary.MoveRejectedLabel
                                enabled: inspector.frames.HasRejected
                                onClicked: inspector.viewModel.Move.MoveRejected()
                                ToolTip.visible: hovered
                                ToolTip.text: "Move every rejected frame: into a subfolder beside it, or to another folder"
                            }
                            VButton {
                                objectName: "MoveGoodAction"
                                Layout.fillWidth: true
                                focusPolicy: Qt.TabFocus
                                text: inspector.viewModel.Summary.MoveGoodLabel
                                enabled: inspector.frames.HasGood
                                onClicked: inspector.viewModel.Move.MoveGood()
                                ToolTip.visible: hovered
                                ToolTip.text: "Move every good frame: into a subfolder beside it, or to another folder"
                            }
                            Muted {
                                Layout.fillWidth: true
                                Layout.topMargin: 2
                                text: "The app never deletes frames. Move them out, check them, then delete them yourself."
                                wrapMode: Text.Wrap
                                lineHeight: 15
                                lineHeightMode: Text.FixedHeight
                            }
                        }
                    }
                }
            }
        }
    }
}
