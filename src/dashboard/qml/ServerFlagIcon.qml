import QtQuick
import Quolva.Ui
import Quolva.Dashboard

// The round flag avatar of a server entry: an asset picture for a code that holds
// "assets", the sparkles for "AUTO", the auto-mode mark for "NO_SERVER", else the
// country flag of the two-letter code (a neutral disc when there is no picture).
Item {
    id: root
    property string code: ""
    property real size: 30
    property bool dark: Theme.dark
    readonly property var pal: Theme.paletteFor(dark)
    readonly property bool isAsset: code.indexOf("assets") >= 0
    readonly property bool isAuto: code === "AUTO"
    readonly property bool isNoServer: code === "NO_SERVER"
    readonly property url flagUrl: isAsset || isAuto || isNoServer ? "" : DashboardFormatter.flagSource(code)

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: code

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: root.isAuto || root.isNoServer || !picture.loaded ? 1 : 0
        border.color: root.pal.border
    }
    RoundFlagImage {
        id: picture
        objectName: "server-flag-picture"
        anchors.fill: parent
        source: root.isAsset ? (root.code.indexOf(":") >= 0 ? root.code : "qrc:/" + root.code) : root.flagUrl
    }
    DashboardIcon {
        anchors.centerIn: parent
        visible: root.isAuto || root.isNoServer
        name: root.isAuto ? "sparkles" : "autoMode"
        size: root.size * 0.7
        strokeWidth: 1.8
        color: root.pal.accent
    }
}
