import QtQuick
import Quolva.Ui

// A 52 x 52 circle on a faint brand ground with a brand ring: the initials, or a
// person icon when there are none.
Rectangle {
    id: root
    property string initials: ""
    property bool dark: Theme.dark

    implicitWidth: 52
    implicitHeight: 52
    radius: 26
    color: Qt.rgba(0.831, 0.094, 0.208, 0.10)
    border.width: 1.5
    border.color: Theme.paletteFor(dark).accent

    AppText {
        objectName: "settings-initials"
        anchors.centerIn: parent
        visible: root.initials.length > 0
        text: root.initials
        size: 18; weight: 800
        color: Theme.paletteFor(root.dark).accent
    }
    SettingsIcon {
        anchors.centerIn: parent
        visible: root.initials.length === 0
        name: "person"
        size: 26
        color: Theme.paletteFor(root.dark).accent
    }
}
