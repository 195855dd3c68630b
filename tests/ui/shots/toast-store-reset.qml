import QtQuick
import Quolva.Ui

Rectangle {
    width: 420
    height: 220
    color: Theme.palette.page
    property int settleMs: 500
    ToastOverlay {}
    Component.onCompleted: ToastService.show(0, Texts.text("storedSettingsReset"), 8000)
}
