import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The about card: the name, subtitle and version over the logo and a star field, and the credits of the catalogues
// and libraries the program is built from. Closed by "Close", Esc or a press beside it.
ModalCard {
    id: about
    required property QtObject viewModel
    readonly property QtObject prompts: viewModel.Prompts

    shown: prompts.AboutVisible
    deep: true
    framed: false
    cardName: "AboutCard"
    cardWidth: 580
    onBackdropPressed: prompts.CloseAboutCommand.Run()

    deferred: Component {
        LogoFace {
            anchors.fill: parent
            implicitHeight: Math.min(640, column.implicitHeight)
            veilStops: [0, 0.2, 0.36, 0.5, 1.0]

            // Over the heading only: the credits are read on the plain card.
            StarField {
                objectName: "AboutStarField"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: column.y + credits.y
                opacity: 0.7
                nightVision: Theme.Night
            }

            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.topMargin: 5
                spacing: 0

                // The heading, centred on the card.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 34
                    Layout.rightMargin: 34
                    Layout.topMargin: 150
                    Layout.bottomMargin: 14
                    spacing: 6
                    ShadowedTitle {
                        objectName: "AboutTitle"
                        Layout.fillWidth: true
                    }
                    VText {
                        objectName: "AboutTagline"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "Session screening for astrophotography"
                        color: Theme.C_AEB8C4
                    }
                    VText {
                        objectName: "AboutVersion"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: about.prompts.AboutVersion
                        size: 12
                        color: Theme.C_8B96A3
                    }
                }

                ScrollView {
                    id: credits
                    objectName: "AboutCredits"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: 34
                    Layout.rightMargin: 34
                    implicitHeight: creditList.implicitHeight
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    contentWidth: availableWidth
                    ColumnLayout {
                        id: creditList
                        width: credits.availableWidth - 14
                        spacing: 12
                        SectionLabel { text: "CREDITS" }
                        CreditGroup {
                            heading: "Deep-sky catalogue"
                            body: "OpenNGC by Mattia Verga and its contributors (github.com/mattiaverga/OpenNGC), under CC BY-SA 4.0, as KStars ships it: the NGC, IC and Messier objects with their names, sizes and positions, combined with the Messier, Caldwell, Lynds, van den Bergh, Sharpless and Barnard lists of Stellarium's deep-sky catalogue. KStars' constellation boundaries name each object's constellation."
                        }
                        CreditGroup {
                            heading: "Star positions"
                            body: "The Hipparcos stars and the western sky culture of Stellarium (constellation figures and star names) for the sky drawn over a frame; the Tycho-2 Catalogue (Høg et al., 2000) for the star database the plate solver matches frames against."
                        }
                        CreditGroup {
                            heading: "Software"
                            body: "Qt 6 and Qt Quick for the windows; the C++ standard library; oneTBB for parallel work; SQLite for stored scans; Zstandard, LZ4 and zlib for compressed frames and downloads; libcurl and OpenSSL for downloads; pugixml, libjpeg-turbo, libpng, libjxl and LibRaw for reading and writing pictures; Eigen for the fits; {fmt} and nlohmann/json."
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "The full licence texts are in NOTICES.md, installed beside the program."
                            color: Theme.C_8B96A3
                            font.pixelSize: 12
                            lineHeight: 17
                            lineHeightMode: Text.FixedHeight
                            wrapMode: Text.Wrap
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 34
                    Layout.rightMargin: 34
                    Layout.topMargin: 16
                    Layout.bottomMargin: 24
                    Muted {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: "Esc to close"
                    }
                    VButton {
                        objectName: "AboutCloseButton"
                        kind: "accent"
                        text: "Close"
                        Layout.minimumWidth: 120
                        Layout.minimumHeight: 34
                        onClicked: about.prompts.CloseAboutCommand.Run()
                    }
                }
            }
        }
    }
}
