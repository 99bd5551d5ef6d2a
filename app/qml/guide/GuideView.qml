import QtQuick
import QtQuick.Layouts
import Veldrin

// The built-in guide: one static page of headings, paragraphs, tables and screenshots of this program. Nothing on
// it changes once it is built; the contact line shows only when the build names a contact address.
ColumnLayout {
    id: guide
    objectName: "GuideView"
    // The build's contact address; empty leaves the Contact section out.
    property string contact: ""

    spacing: 8

    component H2: Text {
        objectName: "GuideHeading"
        Layout.fillWidth: true
        Layout.topMargin: 10
        Layout.bottomMargin: 2
        color: Theme.TextPrimaryBrush
        font.pixelSize: 17
        font.weight: 600
        wrapMode: Text.WordWrap
    }
    component P: Text {
        objectName: "GuideParagraph"
        Layout.fillWidth: true
        color: Theme.C_C9D3DD
        font.pixelSize: 13
        lineHeight: 21
        lineHeightMode: Text.FixedHeight
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
    }
    component Caption: P {
        color: Theme.C_8B949E
    }
    component Shot: Rectangle {
        id: shot
        property string path
        property int shotWidth: 620
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        Layout.topMargin: 6
        implicitWidth: shotWidth
        implicitHeight: picture.status === Image.Ready ? shotWidth * picture.sourceSize.height / Math.max(1, picture.sourceSize.width) : 0
        radius: 8
        clip: true
        color: "transparent"
        Image {
            id: picture
            objectName: "GuideImage"
            readonly property string path: shot.path
            readonly property bool ready: status === Image.Ready
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            // Decoded off the UI thread: the page is shown at once and each picture comes when it is ready.
            asynchronous: true
            source: "qrc:/Veldrin/" + shot.path
        }
    }
    component Tag: Rectangle {
        property alias text: label.text
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        Layout.topMargin: 1
        implicitWidth: label.implicitWidth + 16
        implicitHeight: label.implicitHeight + 2
        radius: 9
        color: Theme.C_1C2230
        Text {
            id: label
            anchors.centerIn: parent
            color: Theme.C_E6EDF3
            font.pointSize: 0.75 * 11.5
            font.weight: 600
        }
    }
    component KeyCap: Rectangle {
        property alias text: cap.text
        implicitWidth: cap.implicitWidth + 14
        implicitHeight: cap.implicitHeight + 3
        radius: 5
        color: Theme.C_1C2230
        border.color: Theme.C_2C3644
        Rectangle {
            // The thicker lower edge of a key cap.
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 2
            anchors.rightMargin: 2
            height: 1
            color: Theme.C_2C3644
        }
        Text {
            id: cap
            anchors.centerIn: parent
            color: Theme.TextPrimaryBrush
            font.pixelSize: 12
            font.weight: 600
        }
    }
    component Keys: Row {
        property var caps: []
        spacing: 4
        Repeater {
            model: parent.caps
            KeyCap {
                required property string modelData
                text: modelData
            }
        }
    }
    // One row of a two-column table: a name (or tags) on the left, its paragraph on the right.
    component TableRow: RowLayout {
        property int nameWidth: 170
        property string name
        property var tags: []
        property alias text: paragraph.text
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        spacing: 0
        Item {
            Layout.preferredWidth: parent.nameWidth
            Layout.alignment: Qt.AlignTop
            implicitHeight: Math.max(nameText.implicitHeight, tagColumn.implicitHeight)
            Text {
                id: nameText
                width: parent.width - 8
                visible: text.length > 0
                text: parent.parent.name
                color: parent.parent.nameWidth === 28 ? Theme.C_8E6FD0 : Theme.TextPrimaryBrush
                font.pixelSize: 13
                font.weight: parent.parent.nameWidth === 28 ? 700 : 600
                wrapMode: Text.WordWrap
            }
            ColumnLayout {
                id: tagColumn
                spacing: 4
                Repeater {
                    model: tagColumn.parent.parent.tags
                    Tag {
                        required property string modelData
                        text: modelData
                    }
                }
            }
        }
        P {
            id: paragraph
            Layout.alignment: Qt.AlignTop
        }
    }

    Text {
        Layout.fillWidth: true
        text: "Guide"
        color: Theme.TextPrimaryBrush
        font.pixelSize: 26
        font.weight: 700
    }
    P {
        text: "Veldrin looks at the pixels of every light frame, compares each one with the rest of its session and tells you which frames would hurt your stack, and why. Nothing is deleted, and nothing leaves your computer."
    }
    Shot { path: "assets/guide/top-bar-folder.png"; shotWidth: 760 }
    Caption {
        text: "At the far left, <b>Create</b> makes a color picture from stacks made anywhere, a mosaic, or opens a file in the editor. Then the folder box with Browse (Ctrl+O), Open file, Recent and Add multiple, and Subfolders, Scan, Clear the results and Metrics."
    }
    Shot { path: "assets/guide/top-bar-filter.png"; shotWidth: 420 }
    Caption {
        text: "The screening profile, the filter for all, good or rejected frames, and Move to its right."
    }
    Caption {
        text: "The side panel button folds the inspector away. The views Frame, Sheet, Table, Report and Summary, then Mosaics, Annotate and My Stacks sit in the bar at the window's left edge (Ctrl+1 to Ctrl+8; Projects at its head is Ctrl+9), with night vision, the settings and this guide at its foot."
    }
    Row {
        Layout.topMargin: 6
        Layout.alignment: Qt.AlignLeft
        spacing: 14
        Shot { path: "assets/guide/side-bar-views.png"; shotWidth: 115 }
        Shot { path: "assets/guide/side-bar-library.png"; shotWidth: 111 }
        Shot { path: "assets/guide/side-bar-foot.png"; shotWidth: 102 }
    }
    Caption {
        text: "The left bar: Projects at its head; the five views of the frames; Mosaics, Annotate and My Stacks; night vision, Settings and the Guide at its foot."
    }

    H2 { text: "A night in four steps" }
    TableRow {
        nameWidth: 28
        name: "1"
        text: "Choose a folder of FITS or XISF frames: type it, Browse (Ctrl+O) or pick it from Recent. Add multiple ticks several sessions under one folder; Subfolders scans the folders inside it too."
    }
    TableRow {
        nameWidth: 28
        name: "2"
        text: "Press <b>Scan</b> (Ctrl+Enter) with Metrics on. The results are remembered, so scanning the folder again is quick."
    }
    TableRow {
        nameWidth: 28
        name: "3"
        text: "Review with Show Rejected and the tag on each frame: W keeps a frame, S rejects it, A and D step through the frames, and Q hands a frame back to the checks (P, X and U do the same)."
    }
    TableRow {
        nameWidth: 28
        name: "4"
        text: "Clean up in Summary: choose Only unusable frames or All rejected frames under MOVE OUT. They are moved into a subfolder next to the frames (named rejected unless you choose another), for you to check and delete."
    }

    H2 { text: "How a frame is judged" }
    P {
        text: "A frame is measured against its own session (the same target, filter and night), not against fixed numbers. It is rejected when it is clearly worse than its neighbours: bigger or longer stars, fewer or dimmer stars, a brighter or glowing sky."
    }
    P {
        text: "The screening profile sets how strict that is: Balanced for most nights, Perfect keeps only the best, Permissive drops only plainly broken frames. Every threshold can be changed under Screening."
    }
    P {
        text: "Rejected frames are either unusable (no stars, trailed or double stars, heavy cloud, rejected by you) or weaker (soft stars, bright sky, low altitude, light haze). The weaker ones still add signal to a weighted stack."
    }

    H2 { text: "What the tags mean" }
    TableRow {
        tags: ["Trailed 40%", "Smeared / Tail", "Double stars", "Misshapen"]
        text: "Stars that are not round. Trailed: all stretched one way (guiding, wind, a bumped mount); a frame just over the limit stays, with a note, when its stars are still sharp along their long direction. Smeared: the mount moved for part of the exposure. Tail: a faint tail on one side. Double stars: the mount jumped. Misshapen: the faint light around the stars is unlike the rest of the session."
    }
    TableRow {
        tags: ["Soft 1.4×", "FWHM 3.1 > limit", "Focus drift?"]
        text: "Stars bigger than the session's best: seeing, focus drifting as the temperature falls, dew. Soft for this rig compares with every night scanned on the same setup."
    }
    TableRow {
        tags: ["Cloud −35%", "Few stars", "No stars"]
        text: "Missing starlight; the percentage is how much dimmer the stars are than in the session's clear frames."
    }
    TableRow {
        tags: ["Cloud glow?", "Halo 1.3×", "Star halos 4.1×"]
        text: "Scattered light: cloud lit by the town glowing across the frame, a wide glow around bright stars (halo) or around every star (star halos)."
    }
    TableRow {
        tags: ["Bright sky 2.0×", "Moon/twilight", "Low 18°"]
        text: "A sky brighter than the session's darkest frames (moonlight, dawn, dusk), or a target so low that the air blurs and dims it."
    }
    TableRow {
        tags: ["By you"]
        text: "You rejected the frame (X). Your marks always win over the checks and are stored with the scan."
    }
    Caption {
        text: "A notice above the status bar says when a check did not run (for example in a session with too few frames to compare), so a pass never reads as a clean check when none ran."
    }

    H2 { text: "The views" }
    TableRow {
        name: "Single frame"
        text: "One frame large, with its stars' profile. Space plays through the frames like a blink comparator."
    }
    TableRow {
        name: "Contact sheet"
        text: "Every frame side by side, rejected ones outlined in red. Detail shows the same small part of each frame of a session at full size; the stretch Each frame brings out each frame's detail, Like reference stretches a session's frames alike so cloud and glow stand out."
    }
    TableRow {
        name: "Table"
        text: "The measurements in columns; click a header to sort."
    }
    TableRow {
        name: "Night report"
        text: "One target's night on a timeline: star size, brightness, altitude, what was kept or lost and why, and the sampling of the stars. Share saves it as an image or copies it as text for a forum post."
    }
    TableRow {
        name: "Summary"
        text: "Every target and filter: frames kept, integration time, and how much space moving the rejects frees."
    }
    TableRow {
        name: "Projects"
        text: "The pictures and mosaics you saved as projects from the editor. Click a card to open it where you left it."
    }
    TableRow {
        name: "Mosaics"
        text: "Your stitched mosaics as cards. Click one to stitch it again with its settings."
    }
    Shot { path: "assets/guide/mosaics.png"; shotWidth: 620 }
    TableRow {
        name: "Annotate"
        text: "Names what is in any picture or stack (Ctrl+7), without the editor."
    }
    TableRow {
        name: "My Stacks"
        text: "Every stack the app has made: All, Temporary or Saved. Click a card to show it."
    }
    Shot { path: "assets/guide/my-stacks.png"; shotWidth: 620 }

    H2 { text: "Starting from files on the disk" }
    P {
        text: "Create, at the far left of the top bar, needs no scanned folder. <b>Color picture from stacks</b> combines stacks made anywhere (FITS, XISF, TIFF): drop them in, check each one's role (L, R, G, B, Ha, OIII, SII) and the palette, and press Combine and edit. <b>Mosaic</b> opens the stitcher; <b>Open in the editor</b> opens one file. The Stacks tab of the left panel lists the stacks next to the frames; tick several of them to combine them."
    }

    H2 { text: "Stacking" }
    P {
        text: "Stacks are made from the right-click menus of a session, a filter or a target: its good frames, all frames, or each night; pick frames with Ctrl or Shift to stack only those. The Stacks button over the picture lists the target's stacks as chips, with a button at the end of a row to remove a stack; <b>All stacks</b> lists every target with a filter box."
    }
    P {
        text: "Frames are calibrated with the chosen dark, flat and bias masters, lined up on their stars (a meridian flip or a refocus is fine) and added with the cleaner frames counting more; Reject outliers leaves out satellite trails, cosmic rays and hot pixels. The build-up floats over the window and replays; the inspector shows the stack's numbers against the good stack; once a session has two stacks the A and B pickers offer Blink (B), Slider and Difference; and the menus offer stacking the good and all frames at once, or several nights together."
    }
    P {
        text: "A stack is temporary unless Keep the stack is ticked: temporary ones are tidied at the next start and the newest eight are remembered; kept ones are FITS files in a Stacks folder next to the frames. Save, then Save stack, writes the FITS with its sky solution, or a full-size JPEG or JPEG XL."
    }

    H2 { text: "Color pictures" }
    P {
        text: "A target's color picture combines its filters: RGB or LRGB, HOO from Ha and OIII, SHO from SII, Ha and OIII. A filter without a stack is stacked first from its good frames (or all frames), several nights each with their own masters. The stacks are lined up, balanced and stretched together, and the picture is saved as JPEG, JPEG XL or FITS."
    }

    H2 { text: "Editing a picture" }
    P {
        text: "<b>Edit</b>, beside Open with, opens a stack or a color picture in the editor: Stretch, Curves (click to add a point, drag it, double-click to remove it), Contrast, Saturation, and SCNR against green or magenta casts with average or maximum neutral and Keep the brightness. The picture is worked on at reduced size; the wheel zooms and 1:1 shows full size."
    }
    P {
        text: "The panel's tabs Look, Tools and Frame keep one card open each; Crop (C), Rotate (R) and Stamp (S) work over the picture and are left with Esc."
    }
    P {
        text: "Remove gradient fits the sky itself: measured in a grid of tiles, leaving out tiles lifted by a galaxy or nebula, with a smooth surface fitted (Complexity 1 is a tilted plane; Follow local changes handles patches); or GraXpert does it when installed. Use it first, on the linear picture."
    }
    P {
        objectName: "GuideEditorToolsRule"
        text: "Sharpen and Reduce the noise use RC-Astro's BlurXTerminator and NoiseXTerminator (or DeepSNR, as chosen in Settings) when they are set up, and Veldrin's own deconvolution and wavelet noise reduction when not; Remove the stars needs StarXTerminator or StarNet2 and is left out without them. They work on linear data. Remove the stars makes a separate stars layer, recombined by a screen blend."
    }
    P {
        text: "The History lists every step; Undo and Redo (Ctrl+Z, Ctrl+Y) move one step, and only the opening picture and the latest few tool steps can be returned to."
    }
    P {
        text: "<b>Stars from</b> lays the stars of another picture (typically the RGB picture of the same target) over this picture's nebulosity. Save picture writes JPEG, JPEG XL or 16-bit TIFF; Open with hands a TIFF to PixInsight or Siril; the linear layers can be saved as FITS."
    }

    H2 { text: "Workflows" }
    P {
        text: "<b>Workflows</b>, beside <b>Edit</b>, offers the processing suited to a target's filters as steps in a working order. Clicking a step shows what it does and its settings; Run all and Run up to this step run them; steps that are set by eye pause, with Continue and Stop here, and Pause here stops at any step for you to adjust it."
    }
    P {
        objectName: "GuideWorkflowToolsRule"
        text: "<b>Save</b> and <b>Load</b> under the workflow list keep a workflow's settings in a .vdflow file. Results stay while the window is open, and changing a late step reruns only it and the steps after it. Open in the editor opens the result with the picture and its stars as two layers. Sharpen and Reduce the noise use RC-Astro's BlurXTerminator and NoiseXTerminator (or DeepSNR, as chosen in Settings) when they are set up, and Veldrin's own deconvolution and wavelet noise reduction when not; Remove the stars needs StarXTerminator or StarNet2 and is left out without them."
    }

    H2 { text: "Keys" }
    GridLayout {
        id: keysTable
        readonly property var lines: [
            [["A", "D", "←", "→"], "Previous / next frame (K and J too)", ["W", "S", "Q"], "Keep / reject / back to the checks (P, X, U too)"],
            [["↑", "↓"], "Line up / down (contact sheet)", ["Space"], "Play / stop (single frame)"],
            [["Ctrl+Enter", "F5"], "Scan", ["Ctrl+O"], "Choose a folder"],
            [["Esc"], "Stop a scan, close a card", ["F1"], "This guide"],
            [["B"], "Blink two stacks", ["[", "]"], "Fold the folders / inspector panel"],
            [["Ctrl+Shift+O"], "Open a file", ["Ctrl+,"], "Settings"],
            [["Ctrl+1", "…", "Ctrl+9"], "Frame, Sheet, Table, Report, Summary, Mosaics, Annotate, My Stacks, Projects", [], ""]
        ]
        Layout.fillWidth: true
        columns: 4
        columnSpacing: 10
        rowSpacing: 8
        Repeater {
            model: keysTable.lines.length * 4
            Item {
                id: keyCell
                required property int index
                readonly property var cell: keysTable.lines[Math.floor(index / 4)][index % 4]
                readonly property bool isKeys: index % 2 === 0
                Layout.preferredWidth: isKeys ? 170 : 10
                Layout.fillWidth: !isKeys
                Layout.alignment: Qt.AlignTop
                implicitHeight: isKeys ? keyRow.implicitHeight : meaning.implicitHeight
                Keys {
                    id: keyRow
                    visible: keyCell.isKeys
                    caps: keyCell.isKeys ? keyCell.cell : []
                }
                P {
                    id: meaning
                    visible: !keyCell.isKeys
                    width: keyCell.width
                    text: keyCell.isKeys ? "" : keyCell.cell
                }
            }
        }
    }
    Caption {
        text: "On Windows, the Settings' option Open FITS files with Veldrin asks the system to open FITS files here; on Linux the desktop's default applications decide, and Veldrin is offered among them."
    }

    H2 { text: "Opening a single file" }
    P {
        text: "Opening a file (Ctrl+Shift+O) shows it at once, with the other frames of its folder listed from their headers only; the sort box orders them by capture time, name, filter, target, exposure, altitude, and by FWHM and stars once measured. Settings (the button at the foot of the left bar, the ☰ menu, or Ctrl+,) holds the option Open FITS files with Veldrin."
    }
    P {
        text: "To stack selected frames, pick them with Ctrl or Shift and choose Stack, or All frames of the selected frame's filter; frames not measured yet are measured first."
    }
    Shot { path: "assets/guide/picture-tools.png"; shotWidth: 740; Layout.topMargin: 4 }
    Caption {
        text: "The tools over the picture: Annotate and its layer menu, Histogram, Header, Stacks, Save (Save picture, Copy picture and Save stack), Open with for PixInsight or Siril; Stars at the bottom left, the zoom and playback at the bottom right."
    }
    P {
        text: "Histogram shows the file's values and the stretched ones, with Stretch, Black and White sliders and a way back to the automatic stretch, and the sky level of each channel of a color picture. Header lists every card, with a filter and a copy button. Stars draws each star's elongation as a whisker: green when round, red when trailed."
    }

    H2 { text: "Annotating a picture" }
    P {
        text: "Once the sky is known, Annotate names what is in the picture: the constellations, the deep-sky objects coloured by kind (galaxies amber, nebulae pink, planetary nebulae teal, clusters blue), the named stars, an RA/Dec grid, a compass and the detected stars; its layer menu turns each on or off."
    }
    P {
        text: "It works on JPEG, PNG, BMP or WebP pictures opened or dropped too; it needs a field of about 1 to 100 degrees with a dozen or more sharp stars."
    }
    P {
        text: "Horizon suits landscape photographs; Fonts and colors changes the looks, and Back to the defaults restores them."
    }
    P {
        text: "Save picture writes JPEG or PNG, or only the sky solution as a .wcs file; Copy picture puts it on the clipboard. Choose 1:1 first for full size; otherwise it is at most 2400 px wide."
    }
    P {
        text: "The Annotate view (Ctrl+7) does the same without the editor, for JPEG, PNG, TIFF, FITS or XISF, and saves JPEG, 16-bit TIFF or JPEG XL."
    }

    H2 { text: "Close-ups: a legend of objects" }
    P {
        text: "Ticking Close-ups enlarges the chosen objects and names them in a panel beside the picture. Gallery, Museum and Minimal set a look in one click; the side, columns, zoom, tile size and shape, numbers or fine lines, the panel's colour and its heading can then be changed."
    }
    Shot { path: "assets/guide/annotate-closeups.png"; shotWidth: 760 }
    P {
        text: "Annotate and the target-name check use the program's star database, built from the Tycho-2 catalogue. When it is missing, the status bar offers to install it."
    }

    H2 { text: "Files and safety" }
    P {
        text: "Veldrin reads FITS (\".fits\", \".fit\", \".fts\", RICE tile-compressed files included) and XISF (uncompressed, or zlib, LZ4 or zstd compressed), mono or colour; raw colour-camera frames are binned 2×2 for measuring. Frames are only read, or moved when you ask; never deleted."
    }
    P {
        text: "When something goes wrong, the program saves a report and shows where it is."
    }

    H2 {
        visible: guide.contact.length > 0
        text: "Contact"
    }
    P {
        visible: guide.contact.length > 0
        text: "Questions, bug reports and ideas are welcome:"
    }
    TextEdit {
        objectName: "GuideContact"
        visible: guide.contact.length > 0
        readOnly: true
        selectByMouse: true
        text: guide.contact
        color: Theme.C_8E6FD0
        font.pixelSize: 13
    }
}
