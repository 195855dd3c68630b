import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// The caption, title and text of the screen, with the refresh button at their
// right (aligned to their bottom) from 620 px on, under them at full width below.
Item {
    id: root
    property bool busy: false
    property var refreshAction: null
    readonly property bool wide: width >= 620
    readonly property var pal: Theme.palette

    implicitHeight: wide ? Math.max(texts.implicitHeight, button.implicitHeight)
                         : texts.implicitHeight + 14 + button.implicitHeight

    ColumnLayout {
        id: texts
        width: root.wide ? root.width - button.width - 16 : root.width
        y: root.wide ? root.implicitHeight - implicitHeight : 0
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
        id: button
        x: root.wide ? root.width - width : 0
        y: root.wide ? root.implicitHeight - height : texts.implicitHeight + 14
        width: root.wide ? implicitWidth : root.width
        busy: root.busy
        refreshAction: root.refreshAction
    }
}
