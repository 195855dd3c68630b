import QtQuick
import Quolva.Account

// "Select DNS" over the barrier, Cloudflare checked.
Rectangle {
    width: 420
    height: 760
    color: Qt.rgba(0, 0, 0, 0.35)
    DnsPresetDialog {
        anchors.fill: parent
        settings: SettingsShotState {}
    }
}
