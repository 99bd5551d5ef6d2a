import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The start page's gallery: the projects or the recent stacks, switched by two segments; one strip, one hint and
// one checked segment at a time.
ColumnLayout {
    id: gallery
    required property QtObject start
    property QtObject controller: null
    // The projects' cards (the rail's list of them) and their clicks and menus; without the latter a click asks
    // the controller alone, and no menu opens.
    property QtObject rail: null
    property QtObject projects: null
    signal menu(var model, point at)
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Segment {
            Row {
                spacing: 1
                Repeater {
                    model: [
                        { name: "StartProjectsToggle", label: "Projects", key: "projects", checked: "StartShowsProjects",
                          tip: "Pictures you kept as projects in the editor" },
                        { name: "StartRecentStacksToggle", label: "Recent stacks", key: "stacks", checked: "StartShowsStacks",
                          tip: "The stacks you made lately" }
                    ]
                    SegToggle {
                        required property var modelData
                        objectName: modelData.name
                        kind: "seg"
                        checkable: false
                        focusPolicy: Qt.NoFocus
                        implicitHeight: 22
                        leftPadding: 9
                        rightPadding: 9
                        topPadding: 1
                        bottomPadding: 1
                        font.pixelSize: 11
                        text: modelData.label
                        checked: gallery.start[modelData.checked]
                        ToolTip.visible: hovered
                        ToolTip.text: modelData.tip
                        onClicked: gallery.start.SetStartGalleryCommand.Run(modelData.key)
                    }
                }
            }
        }
        Muted {
            objectName: "StartGalleryHint"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            elide: Text.ElideRight
            text: gallery.start.StartShowsProjects ? "Click a project to open it in the editor"
                : "Click a stack to view it enlarged with sky annotations"
        }
        VButton {
            objectName: "AllProjectsLink"
            Layout.alignment: Qt.AlignVCenter
            kind: "link"
            visible: gallery.controller !== null && gallery.start.StartShowsProjects
            onClicked: gallery.controller.OpenProjects()
            text: "All projects…"
            ToolTip.visible: hovered
            ToolTip.text: "Previews, sizes and folders of every project"
        }
    }

    // The projects strip.
    ColumnLayout {
        Layout.fillWidth: true
        visible: gallery.start.StartShowsProjects
        spacing: 10
        GalleryFlow {
            Layout.fillWidth: true
            visible: gallery.rail !== null && gallery.rail.StartProjects.Count > 0
            model: gallery.rail ? gallery.rail.StartProjects : []
            delegate: StartProjectCard {
                id: projectCard
                onClicked: {
                    if (gallery.projects)
                        gallery.projects.OpenProjectCard(modelData.Folder, modelData.Name)
                    else if (gallery.controller)
                        gallery.controller.OpenProject(modelData.Folder)
                }
                MouseArea {
                    // Over the card and taking right presses alone: the card's own click never sees them.
                    anchors.fill: parent
                    z: 1
                    acceptedButtons: Qt.RightButton
                    onClicked: {
                        const model = gallery.projects ? gallery.projects.CardMenu(projectCard.modelData) : null
                        if (model)
                            gallery.menu(model, projectCard.mapToItem(null, 0, projectCard.height))
                    }
                }
            }
        }
        Muted {
            objectName: "StartProjectsHint"
            Layout.fillWidth: true
            visible: gallery.start.StartShowsProjects && (gallery.rail === null || gallery.rail.ShowStartProjectsHint)
            size: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: "No projects yet. In the editor, Save as project… keeps a picture to open again here."
        }
    }

    // The recent-stacks strip.
    ColumnLayout {
        Layout.fillWidth: true
        visible: gallery.start.StartShowsStacks
        spacing: 10
        GalleryFlow {
            Layout.fillWidth: true
            visible: gallery.start.HasRecentStacks
            model: gallery.start.RecentStacks
            delegate: RecentStackCard {
                onClicked: gallery.start.OpenRecentStack(index)
            }
        }
        Muted {
            objectName: "StartNoStacksText"
            Layout.fillWidth: true
            visible: !gallery.start.HasRecentStacks
            size: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: "No recent stacks yet."
        }
    }
}
