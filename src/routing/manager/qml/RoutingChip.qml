import QtQuick
import Quolva.Ui

// A choice chip: filled brand red with white text when selected, else outlined.
ClickRegion {
    id: root
    property string label: ""
    property bool selected: false
    property bool mono: false
    readonly property var pal: Theme.palette

    radius: 12
    Accessible.name: label
    Rectangle {
        implicitWidth: chipText.implicitWidth + 24
        implicitHeight: 34
        radius: 12
        color: root.selected ? "#D41835" : (root.hovered ? root.pal.switchTrackOff : "transparent")
        border.width: root.selected ? 0 : 1
        border.color: root.pal.border
        Text {
            id: chipText
            anchors.centerIn: parent
            text: root.label
            font.family: root.mono ? Theme.monoFamily : Theme.appFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: root.selected ? "white" : root.pal.text
        }
    }
}
