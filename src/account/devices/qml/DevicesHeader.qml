import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// The back button and the title "Device". The button closes the screen only
// while nothing keeps it (a removal running): then it is disabled.
RowLayout {
    id: root
    property bool canLeave: true
    property var backAction: null
    readonly property var pal: Theme.palette

    spacing: 10

    HoverInkCard {
        objectName: "devices-back"
        radius: 14
        enabled: root.canLeave
        opacity: root.canLeave ? 1 : 0.45
        action: root.canLeave && typeof root.backAction === "function" ? root.backAction : null
        Accessible.name: Texts.text("accessBack")
        Rectangle {
            implicitWidth: 44
            implicitHeight: 44
            radius: 14
            color: root.pal.card
            border.width: 1
            border.color: root.pal.border
            Icon {
                anchors.centerIn: parent
                name: "arrowBack"
                size: 22
                color: root.pal.text
            }
        }
    }
    AppText {
        objectName: "devices-title"
        Layout.fillWidth: true
        text: Texts.text("deviceLabel")
        size: 22; weight: 800
        color: root.pal.text
        elide: Text.ElideRight
    }
}
