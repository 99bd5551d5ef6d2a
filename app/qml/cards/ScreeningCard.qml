import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The screening card: the profile in use, saving and deleting profiles of one's own, the kinds of problem that
// reject and the six thresholds. Every change applies at once; a press on the dimmed area closes it.
ModalCard {
    id: screening
    required property QtObject viewModel
    readonly property QtObject panel: viewModel.Screening
    readonly property QtObject ai: viewModel.AiScoring
    // The AI features are not offered: the model group is built and bound, and stays hidden.
    property bool aiFeatures: viewModel.AiFeatures

    shown: panel.IsScreeningVisible
    cardName: "ScreeningCard"
    cardWidth: 900
    sideMargin: 12
    topMargin: 12
    bottomMargin: 12
    onBackdropPressed: panel.CloseScreeningCommand.Run()

    deferred: Component {
        Item {
            anchors.fill: parent
            implicitHeight: layout.implicitHeight

            ColumnLayout {
                id: layout
                anchors.fill: parent
                spacing: 0

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 22
                    Layout.rightMargin: 22
                    Layout.topMargin: 16
                    Layout.bottomMargin: 6
                    spacing: 2
                    VText {
                        text: "Screening"
                        size: 16
                        font.weight: Font.Bold
                    }
                    Muted {
                        Layout.fillWidth: true
                        text: "Which frames get rejected, and how strictly. Changes apply straight away."
                        size: 13
                        wrapMode: Text.Wrap
                    }
                }

                ScrollView {
                    id: body
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    implicitHeight: sides.implicitHeight + topPadding + bottomPadding
                    leftPadding: 22
                    rightPadding: 22
                    topPadding: 4
                    bottomPadding: 8
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    contentWidth: availableWidth

                    RowLayout {
                        id: sides
                        width: body.availableWidth
                        spacing: 28

                        ColumnLayout {
                            // The two sides share the width evenly, whatever their texts would take.
                            Layout.preferredWidth: (sides.width - sides.spacing) / 2
                            Layout.maximumWidth: Layout.preferredWidth
                            Layout.alignment: Qt.AlignTop
                            spacing: 8
                            SectionLabel { text: "PROFILE" }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                VComboBox {
                                    id: profileBox
                                    objectName: "ScreeningProfileBox"
                                    Layout.fillWidth: true
                                    font.pixelSize: 13
                                    model: screening.panel.Profiles
                                    textRole: "Label"
                                    currentIndex: {
                                        const name = screening.panel.SelectedProfile.Name
                                        const profiles = screening.panel.Profiles
                                        return profiles.findIndex(p => p.Name === name)
                                    }
                                    onActivated: index => screening.panel.SelectedProfile = screening.panel.Profiles[index]
                                }
                                VButton {
                                    objectName: "ScreeningSaveButton"
                                    text: "Save…"
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 600
                                    ToolTip.text: "Save the current thresholds as a named profile"
                                    onClicked: screening.panel.SaveProfileCommand.Run()
                                }
                                VButton {
                                    objectName: "ScreeningDeleteButton"
                                    text: "Delete"
                                    enabled: screening.panel.CanDeleteProfile
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 600
                                    ToolTip.text: "Delete this saved profile"
                                    onClicked: screening.panel.DeleteProfileCommand.Run()
                                }
                            }
                            Muted {
                                objectName: "PresetDescription"
                                Layout.fillWidth: true
                                text: screening.panel.PresetDescription
                                size: 11.5
                                wrapMode: Text.Wrap
                            }
                            SectionLabel {
                                Layout.topMargin: 6
                                text: "REJECT FOR"
                            }
                            GridLayout {
                                Layout.fillWidth: true
                                columns: 2
                                ProblemCheck {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    panel: screening.panel
                                    member: "RejectClouds"
                                    text: "Clouds / haze"
                                    tip: "Stars dimmer than the session's clear frames, halos, or far fewer stars"
                                }
                                ProblemCheck {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    panel: screening.panel
                                    member: "RejectBrightSky"
                                    text: "Bright sky"
                                    tip: "Sky much brighter than the session's darkest frames - moon, twilight, airglow"
                                }
                                ProblemCheck {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    panel: screening.panel
                                    member: "RejectRoundness"
                                    text: "Trailing"
                                    tip: "Elongated stars - guiding, wind, flexure"
                                }
                                ProblemCheck {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    panel: screening.panel
                                    member: "RejectSoft"
                                    text: "Soft / out of focus"
                                    tip: "Stars larger than the session's, or than the rig's best in that filter"
                                }
                            }
                            Muted {
                                Layout.fillWidth: true
                                text: "Unticked problems are still listed as notes. Clouds, bright sky and soft stars are judged against the rest of the run; runs under 5 frames can't be checked."
                                wrapMode: Text.Wrap
                            }
                        }

                        ColumnLayout {
                            // The two sides share the width evenly, whatever their texts would take.
                            Layout.preferredWidth: (sides.width - sides.spacing) / 2
                            Layout.maximumWidth: Layout.preferredWidth
                            Layout.alignment: Qt.AlignTop
                            spacing: 8
                            SectionLabel { text: "THRESHOLDS" }
                            ThresholdRow {
                                panel: screening.panel
                                defaults: screening.panel
                                member: "TrailPercentLimit"
                                label: "Trailing"
                                from: 5
                                to: 40
                                valueText: Math.round(screening.panel.TrailPercentLimit) + "%"
                                tip: "Reject a frame when its stars are, on average, this much longer than wide. 8% very tight; 16% visibly oval; 22% clearly oval; 30% and more streaks. 100% would be twice as long as wide."
                                hint: "Stars longer than wide by this much. 8% tight, 22% oval, 30% streaks."
                            }
                            ThresholdRow {
                                panel: screening.panel
                                defaults: screening.panel
                                member: "DimmerStarsPercent"
                                label: "Dimmer stars"
                                from: 2
                                to: 60
                                valueText: Math.round(screening.panel.DimmerStarsPercent) + "%"
                                tip: "Reject a frame whose stars are this much dimmer than the session's clear frames at the same altitude. Clear frames stay within ~2%; thin haze 5-15%; cloud 20% and more."
                                hint: "Cloud or haze. Clear frames stay within ~2%."
                            }
                            ThresholdRow {
                                panel: screening.panel
                                defaults: screening.panel
                                member: "HaloRatio"
                                label: "Halo width"
                                from: 1.05
                                to: 2.0
                                step: 0.05
                                valueText: screening.panel.HaloRatio.toFixed(2) + "×"
                                tip: "Reject a frame whose bright stars have a halo this many times wider than the session's usual, as thin cloud, haze or dew scatter starlight wide. Clear frames sit at 1.0-1.1; 1.15 is tight, 1.2 the default, 1.6 only clear failures."
                                hint: "Halo round bright stars against the session's. Clear: 1.0-1.1."
                            }
                            ThresholdRow {
                                panel: screening.panel
                                defaults: screening.panel
                                member: "CloudThreshold"
                                label: "Glow warning"
                                from: 0.05
                                to: 1.0
                                step: 0.01
                                valueText: Math.round(screening.panel.CloudThreshold * 100) + "%"
                                tip: "Warn when patches of sky sit this far above the session's usual sky, as a share of the pixel noise. Clear frames stay under ~10%; real cloud runs past 100%. A warning only - cloud is rejected by how much dimmer the stars are, and halos by their own check."
                                hint: "Brighter sky patches, % of the noise. Clear: under 10%. A note only."
                            }
                            ThresholdRow {
                                panel: screening.panel
                                defaults: screening.panel
                                member: "MinAltitude"
                                label: "Min altitude"
                                from: 0
                                to: 45
                                valueText: Math.round(screening.panel.MinAltitude) + "°"
                                tip: "Flag frames below this altitude - low targets have more airmass, worse seeing and airglow. 0 disables the check."
                                hint: "Reject lower frames. 0 turns it off."
                            }
                            ThresholdRow {
                                panel: screening.panel
                                defaults: screening.panel
                                member: "MaxFwhm"
                                label: "Max FWHM"
                                from: 0
                                to: 15
                                step: 0.1
                                valueText: screening.panel.MaxFwhmText
                                tip: "Reject a frame whose stars are wider (FWHM) than this - a plain line of your own, whatever the seeing or altitude. 0 turns it off. Counts as soft stars."
                            }
                            // The unit row wraps where the side is too narrow for it.
                            Flow {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 0
                                Layout.leftMargin: 128
                                Layout.bottomMargin: 4
                                spacing: 10
                                Muted {
                                    height: 20
                                    verticalAlignment: Text.AlignVCenter
                                    text: "Reject wider stars, in"
                                }
                                RadioButton {
                                    objectName: "MaxFwhmArcsecRadio"
                                    text: "arcsec"
                                    font.pixelSize: 11
                                    implicitHeight: 20
                                    focusPolicy: Qt.NoFocus
                                    checked: screening.panel.MaxFwhmInArcsec
                                    onToggled: screening.panel.MaxFwhmInArcsec = checked
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 600
                                    ToolTip.text: "Needs the pixel scale from the header (focal length and pixel size)"
                                }
                                RadioButton {
                                    objectName: "MaxFwhmPixelsRadio"
                                    text: "pixels"
                                    font.pixelSize: 11
                                    implicitHeight: 20
                                    focusPolicy: Qt.NoFocus
                                    checked: screening.panel.MaxFwhmInPixels
                                    onToggled: screening.panel.MaxFwhmInPixels = checked
                                }
                                Muted {
                                    height: 20
                                    verticalAlignment: Text.AlignVCenter
                                    text: "· 0 = off"
                                }
                            }
                            ColumnLayout {
                                objectName: "ScreeningAiModelGroup"
                                Layout.fillWidth: true
                                visible: screening.aiFeatures && screening.ai.UseCnn
                                spacing: 4
                                SectionLabel { text: "AI MODEL" }
                                VComboBox {
                                    objectName: "ScreeningAiModelBox"
                                    Layout.fillWidth: true
                                    font.pixelSize: 11
                                    model: screening.ai.CnnModels
                                    currentIndex: screening.ai.CnnModels.indexOf(screening.ai.SelectedCnnModel)
                                    onActivated: index => screening.ai.SelectedCnnModel = screening.ai.CnnModels[index]
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 600
                                    ToolTip.text: "The AI model to score with (folders under models/)"
                                }
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 22
                    Layout.rightMargin: 22
                    Layout.topMargin: 10
                    Layout.bottomMargin: 14
                    VButton {
                        objectName: "ScreeningResetButton"
                        text: "Reset to Balanced"
                        onClicked: screening.panel.ResetThresholdsCommand.Run()
                    }
                    Item { Layout.fillWidth: true }
                    VButton {
                        objectName: "ScreeningDoneButton"
                        kind: "accent"
                        text: "Done"
                        Layout.minimumWidth: 90
                        onClicked: screening.panel.CloseScreeningCommand.Run()
                    }
                }
            }
        }
    }
}
