import QtQuick
import Quolva.Ui
import Quolva.Account

// The contact sheet with its four channels.
Rectangle {
    width: 420
    height: 760
    color: Theme.palette.page
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.45) }
    ContactSheet {
        anchors.bottom: parent.bottom
        width: parent.width
        height: implicitHeight
    }
}
