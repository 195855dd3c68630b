import QtQuick
import Quolva.Ui

// A dark bar at the bottom with one text, shown for 4 s.
Rectangle {
    id: root
    property string text: ""

    function show(message) {
        text = message
        visible = true
        timer.restart()
    }

    objectName: "settings-snack"
    visible: false
    width: Math.min(560, (parent ? parent.width : 560) - 48)
    implicitHeight: label.implicitHeight + 28
    radius: 12
    color: "#1F2937"

    AppText {
        id: label
        objectName: "settings-snack-text"
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: parent.width - 32
        text: root.text
        size: 14; weight: 500
        color: "white"
        wrapMode: Text.WordWrap
    }
    Timer {
        id: timer
        interval: 4000
        onTriggered: root.visible = false
    }
}
