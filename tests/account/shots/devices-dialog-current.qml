import QtQuick
import Quolva.Account

// The question before removing this machine, over the barrier.
Rectangle {
    width: 420
    height: 760
    color: Qt.rgba(0, 0, 0, 0.35)
    DeviceRemoveDialog {
        anchors.fill: parent
        deviceName: "Debian GNU/Linux 12 (bookworm) (1.0.0)"
        isCurrent: true
    }
}
