import QtQuick
import Veldrin

// The content area: one cell in which exactly one view shows, by the view mode. The frame view is placed here by
// the workspace; the contact sheet, the results table, the night report, the summary, Mosaics, Annotate and My Stacks
// are here. A view other than the table not shown at the start is made between frames after the window's first frame
// (at once when it is shown before); every view is made once and only hidden after, so each keeps its scroll place
// and state. The start page lies over the five frame views while there is nothing to show; the window draws it over
// this cell.
Item {
    id: content
    objectName: "ContentCell"
    required property QtObject viewModel
    required property QtObject controller
    readonly property QtObject frames: viewModel.Frames
    // A frame menu asked for by the sheet or the table: the row, and the point in the window.
    signal frameMenu(int row, point at)
    // A menu built by a view (a card's), and the point in the window.
    signal menu(var model, point at)

    LaterPart {
        anchors.fill: parent
        visible: content.frames.IsGridView
        // The sheet's list holds the window's key focus from the start, as it did made with the window.
        focus: true
        sourceComponent: ContactSheet {
            objectName: "ContactSheetView"
            viewModel: content.viewModel
            controller: content.controller
            onFrameMenu: (row, at) => content.frameMenu(row, at)
        }
    }

    ResultsTable {
        objectName: "ResultsTableView"
        anchors.fill: parent
        visible: content.frames.IsTableView
        viewModel: content.viewModel
        controller: content.controller
        onFrameMenu: (row, at) => content.frameMenu(row, at)
    }

    LaterPart {
        anchors.fill: parent
        visible: content.frames.IsReportView
        // Shown, the report takes the keys: its arrows and Enter act at once, with no click on it first.
        onVisibleChanged: if (visible) now().forceActiveFocus()
        sourceComponent: ReportView {
            objectName: "ReportView"
            report: content.viewModel.Report
        }
    }

    LaterPart {
        anchors.fill: parent
        visible: content.frames.IsSummaryView
        sourceComponent: SummaryView {
            objectName: "SummaryView"
            viewModel: content.viewModel
        }
    }

    LaterPart {
        anchors.fill: parent
        visible: content.frames.IsMosaicsView
        // The cards are read again each time the view comes up.
        onVisibleChanged: {
            if (visible) {
                content.viewModel.Mosaics.RefreshMosaics()
                content.viewModel.Projects.RefreshLibraryProjectsAsync()
            }
        }
        sourceComponent: MosaicsView {
            mosaics: content.viewModel.Mosaics
            actions: content.viewModel.MosaicsView
            projects: content.viewModel.Projects
            onMenu: (model, at) => content.menu(model, at)
        }
    }

    LaterPart {
        anchors.fill: parent
        visible: content.frames.IsAnnotateView
        sourceComponent: AnnotateView {
            model: content.viewModel.Annotate
            actions: content.controller.Annotate
            controller: content.controller
        }
    }

    LaterPart {
        anchors.fill: parent
        visible: content.frames.IsStacksView
        // The cards are read again each time the view comes up; a card shown puts its stack in the frame view.
        onVisibleChanged: visible ? content.viewModel.Library.OpenView() : content.viewModel.Library.CloseView()
        sourceComponent: MyStacksView {
            library: content.viewModel.Library
            onShown: content.frames.SetViewCommand.Run("single")
            onMenu: (model, at) => content.menu(model, at)
        }
    }

    LaterPart {
        anchors.fill: parent
        visible: content.frames.IsProjectsView
        // The cards are read again each time the view comes up.
        onVisibleChanged: if (visible) content.viewModel.Projects.RefreshLibraryProjectsAsync()
        sourceComponent: ProjectsView {
            projects: content.viewModel.Projects
            onMenu: (model, at) => content.menu(model, at)
        }
    }
}
