import QtQuick
import Quolva.Ui

Rectangle {
    width: 420
    height: 200
    color: Theme.palette.page
    property int settleMs: 500
    ToastOverlay {}
    Component.onCompleted: ToastService.show(2, Texts.text("loginSuccess"))
}
