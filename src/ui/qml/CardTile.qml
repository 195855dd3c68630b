import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// A tappable row card: tinted icon box, title and two-line subtitle, chevron.
// 10 of space follows it.
Item {
    id: root
    property color accent: "#D41835"
    property string icon: "info"
    property string title: ""
    property string subtitle: ""
    property bool dark: Theme.dark
    property var action: null
    readonly property var pal: Theme.paletteFor(dark)

    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight + 10
    Accessible.name: title

    SurfaceCard {
        id: card
        objectName: root.objectName.length > 0 ? root.objectName + "-card" : ""
        width: parent.width
        leftPadding: 14
        rightPadding: 14
        topPadding: 12
        bottomPadding: 12
        shadow: true
        dark: root.dark
        action: root.action
        Accessible.name: root.title

        RowLayout {
            width: parent.width
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                Layout.alignment: Qt.AlignVCenter
                radius: 12
                color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.14)
                Icon { anchors.centerIn: parent; name: root.icon; size: 22; color: root.accent }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 2
                AppText {
                    Layout.fillWidth: true
                    text: root.title
                    weight: 700; size: 15
                    color: root.pal.text
                    elide: Text.ElideRight
                }
                AppText {
                    Layout.fillWidth: true
                    text: root.subtitle
                    weight: 500; size: 13
                    color: root.pal.textSecondary
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            Icon { Layout.alignment: Qt.AlignVCenter; name: "chevronRight"; size: 22; color: "#98A2B3" }
        }
    }
}
