import QtQuick
import Quolva.Ui

// The round avatar of a server entry, transparent behind: an asset picture for a
// code that holds "assets", the screen's own `mark` for "AUTO" and "NO_SERVER"
// (its icon reads `isAuto`), else the round flag of the two-letter country code.
// A flag code with no picture shows its letters on a disc (`letterFallback`) or an
// empty ring. `flagRing` keeps a light flag apart from a light card; `outlineMarks`
// rings the AUTO and NO_SERVER marks.
Item {
    id: root
    property string code: ""
    property real size: 30
    property bool dark: Theme.dark
    property Component mark
    property bool letterFallback: true
    property bool flagRing: true
    property bool outlineMarks: false
    readonly property var pal: Theme.paletteFor(dark)
    readonly property bool isAsset: code.indexOf("assets") >= 0
    readonly property bool isAuto: code === "AUTO"
    readonly property bool isNoServer: code === "NO_SERVER"
    readonly property bool isFlag: !isAsset && !isAuto && !isNoServer
    readonly property bool pictureLoaded: picture.loaded

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: code

    RoundFlagImage {
        id: picture
        objectName: "server-flag-picture"
        anchors.fill: parent
        source: root.isAsset ? (root.code.indexOf(":") >= 0 ? root.code : "qrc:/" + root.code) : ""
        code: root.isFlag ? root.code : ""
    }
    Rectangle {
        objectName: "server-flag-letters"
        visible: root.isFlag && !picture.loaded && root.letterFallback
        anchors.fill: parent
        radius: width / 2
        color: root.pal.switchTrackOff
        AppText {
            anchors.centerIn: parent
            text: root.code.toUpperCase().slice(0, 2)
            size: root.size * 0.36; weight: 800
            color: root.pal.textSecondary
        }
    }
    Rectangle {
        objectName: "server-flag-ring"
        readonly property bool markRing: (root.isAuto || root.isNoServer) && root.outlineMarks
        readonly property bool emptyRing: !root.isAuto && !root.isNoServer && !picture.loaded && !root.letterFallback
        readonly property bool thinRing: root.isFlag && picture.loaded && root.flagRing
        visible: markRing || emptyRing || thinRing
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: thinRing ? Qt.rgba(0, 0, 0, root.dark ? 0.25 : 0.08) : root.pal.border
    }
    Loader {
        anchors.centerIn: parent
        active: root.isAuto || root.isNoServer
        sourceComponent: root.mark
    }
}
