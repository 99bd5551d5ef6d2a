import QtQuick
import QtQuick.Controls
import Veldrin

// The workspace rail at the left of the frame list: while folded a 30-wide strip with its unfold button; else the
// layout switch (folders, targets, projects, stacks), the search, the sessions as a tree (or the projects, or the
// stacks), the hint, and over its right edge the splitter (180 … 560). Bindings only: the rail's model decides what
// shows.
Item {
    id: workspaceRail
    required property QtObject viewModel
    required property QtObject controller
    readonly property QtObject rail: viewModel.Rail
    // A line's menu asked for: its node and the point in the window.
    signal railMenu(QtObject node, point at)
    // Any other menu: its model and the point in the window.
    signal menu(var model, point at)

    visible: rail.ShowRail || rail.ShowRailStrip
    implicitWidth: rail.ShowRail ? viewModel.Layout.RailWidth : rail.ShowRailStrip ? 30 : 0

    component LayoutToggle: SegToggle {
        required property string key
        property string tip
        kind: "seg"
        checkable: false
        focusPolicy: Qt.NoFocus
        font.pixelSize: 11
        implicitHeight: 22
        leftPadding: 7
        rightPadding: 7
        topPadding: 1
        bottomPadding: 1
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: tip
        onClicked: workspaceRail.rail.SetRailLayoutCommand.Run(key)
    }

    Rectangle {
        objectName: "RailStrip"
        visible: workspaceRail.rail.ShowRailStrip
        width: 30
        height: parent.height
        color: Theme.C_0E131B
        Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.C_1B212B }
        VButton {
            objectName: "RailUnfoldButton"
            kind: "fold"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            iconPath: Icons.foldRight
            focusPolicy: Qt.NoFocus
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: "Show the folders and targets - key ["
            onClicked: workspaceRail.rail.ToggleRailCommand.Run()
        }
    }

    // The open rail, made after the window's first frame while it is folded or away.
    LaterPart {
        visible: workspaceRail.rail.ShowRail
        width: parent.width
        height: parent.height
        sourceComponent: Rectangle {
            id: pane
            objectName: "RailPane"
            color: Theme.C_0E131B
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.C_1B212B }

            Item {
                id: header
                x: 10
                y: 10
                width: pane.width - 16 - 4
                // The layout switch takes the rail's whole width at its start width of 244, so the tree toggle, "All" and
                // the fold button are on a line of their own under it.
                height: layouts.height + 4 + tools.height + 6

                Segment {
                    id: layouts
                    Row {
                        spacing: 1
                        LayoutToggle {
                            objectName: "RailFoldersToggle"
                            key: "folders"
                            text: "Folders"
                            checked: workspaceRail.rail.RailFoldersChecked
                            tip: "Sessions by the folders they are saved in"
                        }
                        LayoutToggle {
                            objectName: "RailTargetsToggle"
                            key: "targets"
                            text: "Targets"
                            checked: workspaceRail.rail.RailTargetsChecked
                            tip: "By target (the OBJECT header, or the folder name where a frame has none), then filter, then night"
                        }
                        LayoutToggle {
                            objectName: "RailProjectsToggle"
                            key: "projects"
                            text: "Projects"
                            checked: workspaceRail.rail.RailShowsProjects
                            tip: "Pictures you kept as projects in the editor: open one again to carry on where you left off"
                        }
                        LayoutToggle {
                            objectName: "RailStacksToggle"
                            key: "stacks"
                            text: "Stacks"
                            checked: workspaceRail.rail.RailShowsStacks
                            tip: "Every stack the app has made, by target: click one to show it, tick several to make a color picture of them"
                        }
                    }
                }

                Item {
                    id: tools
                    y: layouts.height + 4
                    width: parent.width
                    height: 24
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        SegToggle {
                            objectName: "RailTreeToggle"
                            kind: "seg"
                            visible: workspaceRail.rail.RailFoldersChecked
                            focusPolicy: Qt.NoFocus
                            implicitHeight: 24
                            leftPadding: 6
                            rightPadding: 6
                            topPadding: 2
                            bottomPadding: 2
                            iconPath: Icons.subfolders
                            checked: workspaceRail.rail.SessionsAsTree
                            onToggled: workspaceRail.rail.SessionsAsTree = checked
                            ToolTip.visible: hovered
                            ToolTip.delay: 500
                            ToolTip.text: "Group the sessions by the folders they are in, and each target's night by filter. Off: one line per session."
                        }
                        VButton {
                            objectName: "RailAllButton"
                            kind: "link"
                            text: "All"
                            visible: workspaceRail.rail.RailShowsSessions
                            focusPolicy: Qt.NoFocus
                            anchors.verticalCenter: parent.verticalCenter
                            ToolTip.visible: hovered
                            ToolTip.delay: 500
                            ToolTip.text: "Show every session"
                            onClicked: workspaceRail.rail.ShowAllSessionsCommand.Run()
                        }
                    }
                    VButton {
                        objectName: "RailFoldButton"
                        anchors.right: parent.right
                        kind: "fold"
                        iconPath: Icons.foldLeft
                        focusPolicy: Qt.NoFocus
                        anchors.verticalCenter: parent.verticalCenter
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: "Fold the folders and targets away - key ["
                        onClicked: workspaceRail.rail.ToggleRailCommand.Run()
                    }
                }
            }

            VTextField {
                id: search
                objectName: "RailSearchBox"
                x: 10
                y: header.y + header.height
                width: header.width
                implicitHeight: 26
                font.pixelSize: 12
                leftPadding: 8
                topPadding: 3
                rightPadding: 26
                bottomPadding: 3
                text: workspaceRail.rail.RailSearch
                placeholderText: workspaceRail.rail.RailSearchHint
                onTextEdited: workspaceRail.rail.RailSearch = text
                ToolTip.visible: hovered && text === ""
                ToolTip.delay: 800
                ToolTip.text: "Shows what has every word you type: a target, filter, night or folder (a project: its name or title). Esc clears it."
                VButton {
                    objectName: "RailSearchClear"
                    kind: "tool"
                    text: "✕"
                    size: 10
                    visible: workspaceRail.rail.HasRailSearch
                    focusPolicy: Qt.NoFocus
                    anchors.right: parent.right
                    anchors.rightMargin: 3
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 5
                    rightPadding: 5
                    topPadding: 1
                    bottomPadding: 1
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                    ToolTip.text: "Clear the search"
                    onClicked: workspaceRail.rail.ClearRailSearchCommand.Run()
                }
            }

            Item {
                id: body
                x: 6
                y: search.y + search.height + 6
                width: pane.width - 12
                height: pane.height - y - hint.height - 16

                RailTree {
                    anchors.fill: parent
                    visible: workspaceRail.rail.RailShowsSessions
                    rail: workspaceRail.rail
                    controller: workspaceRail.controller
                    onRailMenu: (node, at) => workspaceRail.railMenu(node, at)
                }

                RailStackList {
                    anchors.fill: parent
                    visible: workspaceRail.rail.RailShowsStacks
                    stacks: workspaceRail.viewModel.RailStacks
                    controller: workspaceRail.controller
                }

                ListView {
                    objectName: "RailProjectList"
                    anchors.fill: parent
                    anchors.leftMargin: 2
                    anchors.rightMargin: 2
                    visible: workspaceRail.rail.RailShowsProjects
                    clip: true
                    spacing: 6
                    boundsBehavior: Flickable.StopAtBounds
                    model: workspaceRail.rail.RailProjects
                    ScrollBar.vertical: VScrollBar {}
                    delegate: VButton {
                        id: project
                        objectName: "RailProjectItem"
                        required property QtObject item
                        width: ListView.view.width
                        kind: "menuitem"
                        padding: 4
                        focusPolicy: Qt.NoFocus
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: project.item ? project.item.Tip : ""
                        // Both buttons through one area over the line (inside the list's flickable a right press
                        // must not reach the line's own click): a click opens the project, a right click its menu.
                        MouseArea {
                            anchors.fill: parent
                            z: 1
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            cursorShape: Qt.PointingHandCursor
                            onClicked: mouse => {
                                if (!project.item)
                                    return
                                if (mouse.button === Qt.RightButton) {
                                    const model = workspaceRail.viewModel.Projects.CardMenu(project.item)
                                    if (model)
                                        workspaceRail.menu(model, project.mapToItem(null, 0, project.height))
                                } else {
                                    workspaceRail.viewModel.Projects.OpenProjectCard(project.item.Folder, project.item.Name)
                                }
                            }
                        }
                        contentItem: Row {
                            spacing: 8
                            Rectangle {
                                width: 64
                                height: 44
                                radius: 4
                                color: Theme.C_07090D
                                clip: true
                                Image {
                                    anchors.fill: parent
                                    fillMode: Image.PreserveAspectCrop
                                    source: project.item ? project.item.Thumbnail : ""
                                    sourceSize.width: 128
                                    asynchronous: true
                                    visible: source != ""
                                }
                            }
                            Column {
                                spacing: 1
                                width: project.width - 64 - 8 - 8
                                Text {
                                    width: parent.width
                                    text: project.item ? project.item.Name : ""
                                    color: Theme.TextPrimaryBrush
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                }
                                Muted {
                                    width: parent.width
                                    text: project.item ? project.item.Badge : ""
                                    size: 10.5
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }

            Muted {
                id: hint
                objectName: "RailHint"
                x: 12
                width: pane.width - 24
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                text: workspaceRail.rail.RailHint
                wrapMode: Text.Wrap
            }

            // The rail splitter over the rail's right edge, 5 wide; it takes the pointer and keeps it while the
            // button is down. A capture taken away ends the drag like a release.
            MouseArea {
                objectName: "RailSplitter"
                anchors.right: parent.right
                width: 5
                height: parent.height
                cursorShape: Qt.SplitHCursor
                preventStealing: true
                onPressed: mouse => workspaceRail.controller.PressRailSplitter(mapToItem(null, mouse.x, 0).x,
                                                                                       workspaceRail.width)
                onPositionChanged: mouse => workspaceRail.controller.MoveSplitter(mapToItem(null, mouse.x, 0).x)
                onReleased: workspaceRail.controller.EndSplitterDrag()
                onCanceled: workspaceRail.controller.EndSplitterDrag()
            }
        }
    }
}
