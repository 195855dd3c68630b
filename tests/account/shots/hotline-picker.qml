import QtQuick
import Quolva.Ui
import Quolva.Account

// The hotline picker with the deployment's three numbers.
Rectangle {
    width: 420
    height: 760
    color: Theme.palette.page
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.45) }
    HotlinePicker {
        anchors.bottom: parent.bottom
        width: parent.width
        height: implicitHeight
    }
}
