import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// The question before a removal, as a modal page: it closes with true (Remove
// Device) or false (Cancel); a tap beside it or Escape closes it with nothing.
Item {
    id: root
    property string deviceName: ""
    property bool isCurrent: false
    readonly property bool dark: Theme.dark
    readonly property var pal: Theme.palette

    objectName: "devices-remove-dialog"
    width: parent ? parent.width : 440
    height: parent ? parent.height : 420
    focus: true
    Keys.onEscapePressed: Navigator.popSafely(root)
    Component.onCompleted: forceActiveFocus()

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(440, root.width - 48)
        height: column.implicitHeight + 48
        radius: 28
        color: root.dark ? "#162137" : "white"
        border.width: 1
        border.color: root.pal.border
        Shadows {
            shadows: [{ color: Qt.rgba(0, 0, 0, root.dark ? 0.24 : 0.10), dx: 0, dy: 16, blur: 30, spread: 0 }]
            radius: 28
        }
        // Taps on the card stay on the card, not on the barrier below.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 0
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 64
                implicitHeight: 64
                radius: 32
                color: root.pal.redTint
                DeviceIcon {
                    anchors.centerIn: parent
                    name: "phoneErase"
                    size: 30
                    color: root.pal.accent
                }
            }
            Item { Layout.preferredHeight: 16 }
            AppText {
                objectName: "devices-remove-title"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Texts.text("deviceRemoveTitle")
                size: 20; weight: 800
                color: root.pal.text
                wrapMode: Text.WordWrap
            }
            Item { Layout.preferredHeight: 6 }
            AppText {
                objectName: "devices-remove-name"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.deviceName
                size: 15; weight: 700
                color: root.pal.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { Layout.preferredHeight: 10 }
            AppText {
                objectName: "devices-remove-text"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.isCurrent ? Texts.text("deviceRemoveCurrent") : Texts.text("deviceRemoveOther")
                size: 14; weight: 500; lineHeightFactor: 1.4
                color: root.pal.textSecondary
                wrapMode: Text.WordWrap
            }
            Item { Layout.preferredHeight: 20 }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ClickRegion {
                    id: cancel
                    objectName: "devices-remove-cancel"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 48 + 12
                    radius: 14
                    action: () => Navigator.pop(false)
                    Accessible.name: Texts.text("homeCancel")
                    Rectangle {
                        radius: 14
                        color: cancel.pressed ? root.pal.border : (cancel.hovered ? root.pal.switchTrackOff : "transparent")
                        border.width: 1
                        border.color: root.pal.border
                        AppText {
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width - 16)
                            text: Texts.text("homeCancel")
                            size: 15; weight: 800
                            color: root.pal.text
                            elide: Text.ElideRight
                        }
                    }
                }
                ClickRegion {
                    id: confirm
                    objectName: "devices-remove-confirm"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 48 + 12
                    radius: 14
                    action: () => Navigator.pop(true)
                    Accessible.name: Texts.text("deviceRemove")
                    Rectangle {
                        radius: 14
                        color: confirm.pressed ? "#B3142D" : (confirm.hovered ? "#C2162F" : "#D41835")
                        AppText {
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width - 16)
                            text: Texts.text("deviceRemove")
                            size: 15; weight: 800
                            color: "white"
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
