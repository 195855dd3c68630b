import QtQuick
import Quolva.Ui

// Draws the toast of ToastService: one card at the top centre of the window.
Item {
    id: root
    readonly property bool dark: Theme.dark
    readonly property int type: ToastService.type
    readonly property var look: {
        if (type === 0)
            return { icon: "close", color: dark ? "#EC5168" : "#D41835" }
        if (type === 2)
            return { icon: "check", color: "#12A15E" }
        return { icon: "info", color: dark ? "#98A2B3" : "#5E697D" }
    }

    anchors.fill: parent
    z: 1000

    Rectangle {
        id: card
        objectName: "toast-card"
        visible: opacity > 0
        opacity: ToastService.visible ? 1 : 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: ToastService.visible ? 16 : 0
        width: Math.min(root.width - 32, row.implicitWidth + 32)
        height: row.implicitHeight + 24
        radius: 22
        color: root.dark ? "#162137" : "white"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: ToastService.text
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        Shadows {
            shadows: [{ color: Qt.rgba(0, 0, 0, root.dark ? 0.45 : 0.12), dx: 0, dy: 12, blur: 24, spread: 0 }]
            radius: 22
        }
        // The icon and the text side by side, each centred in the row's height; the
        // text takes the width left, at most `widest`.
        Item {
            id: row
            x: 16
            y: 12
            width: card.width - 32
            implicitWidth: icon.width + 10 + Math.min(Math.ceil(label.implicitWidth), label.widest)
            implicitHeight: Math.max(icon.height, label.height)
            Icon {
                id: icon
                objectName: "toast-icon"
                anchors.verticalCenter: parent.verticalCenter
                name: root.look.icon
                color: root.look.color
                size: 20
            }
            AppText {
                id: label
                readonly property real widest: root.width - 32 - 32 - 30
                objectName: "toast-text"
                x: icon.width + 10
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(row.width - x, widest)
                text: ToastService.text
                color: root.dark ? "#F2F4F7" : "#111827"
                weight: 800
                size: Theme.textTheme.bodyMedium.size
                wrapMode: Text.Wrap
                maximumLineCount: ToastService.maxLines
                elide: Text.ElideRight
            }
        }
    }
}
