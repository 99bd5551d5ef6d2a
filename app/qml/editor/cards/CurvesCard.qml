import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The tone curves of the layer being edited: the master curve and, in colour, one per channel. The channel
// buttons are set by the window's code (a bent curve's button carries a mark); the curve control edits the
// chosen channel's curve over its histogram, each edit a history step.
EditorCard {
    id: curves
    objectName: "CurvesCard"
    required property QtObject viewModel
    key: "curves"
    title: "CURVES"
    open: viewModel.Inspector.CurvesOpen
    spacing: 6

    links: VButton {
        objectName: "CurvesResetLink"
        kind: "link"
        text: "Reset"
        ToolTip.visible: hovered
        ToolTip.text: "Straight line again"
        onClicked: curves.controller.OnResetCurve()
    }

    Segment {
        visible: curves.viewModel.IsColour
        Layout.alignment: Qt.AlignLeft
        Row {
            Repeater {
                model: ["CurveMasterButton", "CurveRedButton", "CurveGreenButton", "CurveBlueButton"]
                delegate: SegToggle {
                    required property string modelData
                    required property int index
                    objectName: modelData
                    kind: "seg"
                    text: curves.controller.CurveTabLabels[index]
                    checked: curves.controller.CheckedCurveTab === index
                    onClicked: {
                        curves.controller.OnCurveChannel(String(index))
                        checked = Qt.binding(() => curves.controller.CheckedCurveTab === index)
                    }
                }
            }
        }
    }

    CurveEditor {
        id: editor
        objectName: "Curves"
        Layout.fillWidth: true
        Layout.preferredHeight: 220
        curve: curves.viewModel.Look.CurrentCurve
        histogram: curves.viewModel.View.Histogram
        lineColor: curves.viewModel.Look.CurveColor
        faceColor: Theme.C_0B0F14
        histogramColor: Qt.rgba(Theme.C_9AA6B4.r, Theme.C_9AA6B4.g, Theme.C_9AA6B4.b, 0.3)
        borderColor: Theme.C_2A3340
        gridColor: Theme.C_1E2632
        identityColor: Theme.C_2E3A48
        onCurveChanged: curves.viewModel.Look.CurrentCurve = curve
        onCurveEdited: curves.controller.UpdateCurveTabs()
        ToolTip.visible: hovered.hovered
        ToolTip.text: "Click to add a point, drag to move it, double-click or right-click a point to remove it"
        HoverHandler { id: hovered }
    }
}
