import QtQuick
import Quolva.Ui

// One button of the update screen: a filled or outlined rounded box with a centred label.
ClickRegion {
    id: root
    property string label: ""
    property color fill: "#12A15E"
    property color labelColor: "white"
    property color outline: "transparent"
    property real boxHeight: 48
    property bool active: true

    radius: 16
    implicitHeight: boxHeight
    enabled: active
    Accessible.name: label
    Rectangle {
        implicitHeight: root.boxHeight
        radius: 16
        color: root.fill
        opacity: root.active ? 1 : 0.45
        border.width: root.outline.a > 0 ? 1.5 : 0
        border.color: root.outline
        AppText {
            anchors.centerIn: parent
            width: parent.width - 16
            horizontalAlignment: Text.AlignHCenter
            // A long label takes a second line before it is cut.
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.label
            color: root.labelColor
            size: 15; weight: 800
            lineHeightFactor: 1.1
        }
    }
}
