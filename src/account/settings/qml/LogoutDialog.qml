import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// The question before logout, as a modal page: it closes with true (Confirm) or
// false (Cancel); a tap on the barrier or Escape closes it with nothing.
Item {
    id: root
    readonly property bool dark: Theme.dark
    readonly property var pal: Theme.palette
    // Read by the modal layer: the barrier's darkness.
    readonly property real barrierOpacity: dark ? 0.55 : 0.45

    objectName: "settings-logout-dialog"
    width: parent ? parent.width : 440
    height: parent ? parent.height : 420
    focus: true
    // Cancel, the answer that changes nothing, takes the keyboard focus.
    property Item firstFocus: cancel
    Keys.onEscapePressed: Navigator.popSafely(root)

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 48)
        height: column.implicitHeight + 56
        radius: 28
        color: root.dark ? "#162137" : "white"
        border.width: 1
        border.color: root.pal.border
        // Taps on the panel stay on the panel, not on the barrier below.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            x: 24
            y: 28
            width: parent.width - 48
            spacing: 0
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 72
                implicitHeight: 72
                radius: 36
                color: Qt.rgba(0.831, 0.094, 0.208, 0.10)
                Rectangle {
                    anchors.centerIn: parent
                    width: 48
                    height: 48
                    radius: 24
                    color: "transparent"
                    border.width: 2
                    border.color: root.pal.accent
                    SettingsIcon {
                        anchors.centerIn: parent
                        name: "warning"
                        size: 26
                        color: root.pal.accent
                    }
                }
            }
            AppText {
                objectName: "settings-logout-title"
                Layout.fillWidth: true
                Layout.topMargin: 16
                horizontalAlignment: Text.AlignHCenter
                text: Texts.text("settingsWarning")
                size: 24; weight: 800
                color: root.pal.text
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: 8
                horizontalAlignment: Text.AlignHCenter
                text: Texts.text("settingsLogoutConfirm")
                size: 15
                color: root.pal.textSecondary
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 22
                spacing: 12
                ClickRegion {
                    id: cancel
                    objectName: "settings-logout-cancel"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 48
                    radius: 14
                    action: () => Navigator.popSafely(root)
                    Accessible.name: Texts.text("settingsCancel")
                    Rectangle {
                        radius: 14
                        color: cancel.hovered ? root.pal.switchTrackOff : "transparent"
                        border.width: 1
                        border.color: root.pal.border
                        AppText {
                            anchors.centerIn: parent
                            text: Texts.text("settingsCancel")
                            size: 15; weight: 800
                            color: root.pal.text
                        }
                    }
                }
                ClickRegion {
                    id: confirm
                    objectName: "settings-logout-confirm"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 48
                    radius: 14
                    action: () => Navigator.pop(true)
                    Accessible.name: Texts.text("settingsConfirm")
                    Rectangle {
                        radius: 14
                        color: confirm.pressed ? "#B3142D" : (confirm.hovered ? "#C2162F" : "#D41835")
                        AppText {
                            anchors.centerIn: parent
                            text: Texts.text("settingsConfirm")
                            size: 15; weight: 800
                            color: "white"
                        }
                    }
                }
            }
        }
    }
}
