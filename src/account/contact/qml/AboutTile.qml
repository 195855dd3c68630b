import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// A row of the app information screen: icon, title, chevron and a divider below.
ClickRegion {
    id: root
    property string icon: "info"
    property color iconColor: "#5E697D"
    property string title: ""
    property bool dark: Theme.dark
    readonly property var pal: Theme.paletteFor(dark)

    radius: 12
    Accessible.name: title

    Item {
        implicitHeight: row.implicitHeight + 32 + 1
        implicitWidth: row.implicitWidth
        RowLayout {
            id: row
            y: 16
            width: parent.width
            spacing: 16
            Icon { name: root.icon; size: 26; color: root.iconColor }
            AppText {
                Layout.fillWidth: true
                text: root.title
                weight: 800; size: 16; lineHeightFactor: 1.2
                color: root.pal.text
                elide: Text.ElideRight
            }
            Icon { name: "chevronRight"; size: 22; color: "#98A2B3" }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: root.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.08)
        }
    }
}
