import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// The caption, title and text of the screen, with the refresh button at their
// right (aligned to their bottom) from 620 px on, under them at full width below.
GridLayout {
    id: root
    property bool busy: false
    property var refreshAction: null
    readonly property bool wide: width >= 620
    readonly property var pal: Theme.palette

    columns: wide ? 2 : 1
    columnSpacing: 16
    rowSpacing: 14

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignBottom
        spacing: 4
        AppText {
            Layout.fillWidth: true
            text: Texts.text("settingsAccountSecurity")
            size: 11; weight: 800; spacing: 1.2
            color: root.pal.accent
            wrapMode: Text.WordWrap
        }
        AppText {
            objectName: "devices-heading"
            Layout.fillWidth: true
            text: Texts.text("deviceYourDevices")
            size: 26; weight: 800
            color: root.pal.text
            wrapMode: Text.WordWrap
        }
        AppText {
            Layout.fillWidth: true
            text: Texts.text("deviceYourDevicesSub")
            size: 14; weight: 500
            color: root.pal.textSecondary
            wrapMode: Text.WordWrap
        }
    }
    DeviceRefreshButton {
        Layout.alignment: Qt.AlignBottom
        Layout.fillWidth: !root.wide
        busy: root.busy
        refreshAction: root.refreshAction
    }
}
