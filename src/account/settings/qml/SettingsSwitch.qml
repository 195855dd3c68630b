import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui

// The settings' on/off switch, brand red when on (the lighter red in the dark
// theme). It shows `checked` and reports a flip through `toggled(on)`; the
// owner decides what is shown.
Switch {
    id: root
    property bool dark: Theme.dark
    readonly property var pal: Theme.paletteFor(dark)
    signal flipped(bool on)

    padding: 0
    implicitWidth: 46
    implicitHeight: 26
    Accessible.name: text
    onToggled: flipped(checked)

    indicator: Rectangle {
        implicitWidth: 46
        implicitHeight: 26
        radius: 13
        color: root.checked ? root.pal.accent : root.pal.switchTrackOff
        border.width: root.checked ? 0 : 1
        border.color: root.pal.border
        Behavior on color { ColorAnimation { duration: 140 } }
        Rectangle {
            x: root.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            radius: 10
            color: "white"
            Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        }
    }
    contentItem: Item {}
}
