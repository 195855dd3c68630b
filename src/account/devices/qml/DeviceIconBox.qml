import QtQuick
import Quolva.Ui

// A rounded square with the icon of the device's platform in brand red.
Rectangle {
    id: root
    // A UserDevicePlatform index: android, ios, macos, windows, linux, unknown.
    property int platform: 5
    readonly property var icons: ["androidPhone", "iPhone", "laptop", "desktop", "computer", "devicesOther"]
    readonly property var pal: Theme.palette

    implicitWidth: 48
    implicitHeight: 48
    radius: 14
    color: pal.redTint

    DeviceIcon {
        objectName: "devices-platform-icon"
        anchors.centerIn: parent
        name: root.icons[root.platform] || "devicesOther"
        size: 24
        color: root.pal.accent
    }
}
