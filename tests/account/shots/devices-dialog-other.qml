import QtQuick
import Quolva.Account

// The question before removing another device, over the barrier.
Rectangle {
    width: 420
    height: 760
    color: Qt.rgba(0, 0, 0, 0.35)
    DeviceRemoveDialog {
        anchors.fill: parent
        deviceName: "Work Laptop (1.0.0)"
        isCurrent: false
    }
}
