import QtQuick
import Quolva.Ui

Rectangle {
    width: 420
    height: 760
    color: Theme.palette.page
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35) }
    MessagePage {
        title: Texts.text("loginFailed")
        message: Texts.text("loginNotSaved")
    }
}
