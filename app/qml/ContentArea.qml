import QtQuick
import Veldrin

// The content area: one cell in which exactly one view shows, by the view mode. The frame view is placed here by
// the workspace; the contact sheet, the results table, the night report, the summary, Mosaics, Annotate and My Stacks
// are here; the views not built yet show their caption in a placeholder. Every view is built once and only hidden, so
// each keeps its scroll place and state. The start page lies over the five frame views while there is nothing to show; the
// window draws it over this cell.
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

    ContactSheet {
        objectName: "ContactSheetView"
        anchors.fill: parent
        visible: content.frames.IsGridView
        viewModel: content.viewModel
        controller: content.controller
        onFrameMenu: (row, at) => content.frameMenu(row, at)
    }
    ResultsTable {
        objectName: "ResultsTableView"
        anchors.fill: parent
        visible: content.frames.IsTableView
        viewModel: content.viewModel
        controller: content.controller
        onFrameMenu: (row, at) => content.frameMenu(row, at)
    }
    ReportView {
        objectName: "ReportView"
        anchors.fill: parent
        visible: content.frames.IsReportView
        report: content.viewModel.Report
        // Shown, the report takes the keys: its arrows and Enter act at once, with no click on it first.
        onVisibleChanged: if (visible) forceActiveFocus()
    }
    SummaryView {
        objectName: "SummaryView"
        anchors.fill: parent
        visible: content.frames.IsSummaryView
        viewModel: content.viewModel
    }
    MosaicsView {
        anchors.fill: parent
        visible: content.frames.IsMosaicsView
        mosaics: content.viewModel.Mosaics
        actions: content.viewModel.MosaicsView
        projects: content.viewModel.Projects
        // The cards are read again each time the view comes up.
        onVisibleChanged: {
            if (visible) {
                mosaics.RefreshMosaics()
                projects.RefreshLibraryProjectsAsync()
            }
        }
        onMenu: (model, at) => content.menu(model, at)
    }
    AnnotateView {
        anchors.fill: parent
        visible: content.frames.IsAnnotateView
        model: content.viewModel.Annotate
        actions: content.controller.Annotate
        controller: content.controller
    }
    MyStacksView {
        anchors.fill: parent
        visible: content.frames.IsStacksView
        library: content.viewModel.Library
        // The cards are read again each time the view comes up; a card shown puts its stack in the frame view.
        onVisibleChanged: visible ? library.OpenView() : library.CloseView()
        onShown: content.frames.SetViewCommand.Run("single")
        onMenu: (model, at) => content.menu(model, at)
    }
    ProjectsView {
        anchors.fill: parent
        visible: content.frames.IsProjectsView
        projects: content.viewModel.Projects
        // The cards are read again each time the view comes up.
        onVisibleChanged: if (visible) projects.RefreshLibraryProjectsAsync()
        onMenu: (model, at) => content.menu(model, at)
    }
}
