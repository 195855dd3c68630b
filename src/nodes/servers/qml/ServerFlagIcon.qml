import QtQuick
import Quolva.Ui
import Quolva.Nodes

// The round avatar of a server entry: an asset image when the code names one
// ("assets" in it), sparkles for "AUTO", the auto-mode mark for "NO_SERVER",
// else the round flag of the two-letter country code (its letters when there is
// no flag for it). Transparent behind.
Item {
    id: root
    property string code: ""
    property real size: 30
    property bool dark: Theme.dark
    readonly property var pal: Theme.paletteFor(dark)
    readonly property bool isAsset: code.indexOf("assets") >= 0
    readonly property bool isAuto: code === "AUTO"
    readonly property bool isNoServer: code === "NO_SERVER"
    readonly property bool isFlag: !isAsset && !isAuto && !isNoServer

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: code

    Image {
        visible: root.isAsset
        anchors.fill: parent
        source: root.isAsset ? (root.code.indexOf(":") >= 0 ? root.code : "qrc:/" + root.code) : ""
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(root.size * 2, root.size * 2)
    }
    ServersIcon {
        visible: root.isAuto || root.isNoServer
        anchors.centerIn: parent
        name: root.isAuto ? "autoAwesome" : "autoMode"
        size: root.size * 0.8
        color: root.pal.accent
    }
    ServerFlagImage {
        id: flag
        visible: root.isFlag && available
        anchors.fill: parent
        code: root.isFlag ? root.code : ""
    }
    // The thin ring that keeps a light flag apart from a light card.
    Rectangle {
        visible: flag.visible
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, root.dark ? 0.25 : 0.08)
    }
    Rectangle {
        visible: root.isFlag && !flag.available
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
}
