import QtQuick
import Quolva.Ui
import Quolva.Sudo

// The sudo password dialog over the dimmed app: idle.
Rectangle {
    width: 420
    height: 760
    color: Theme.palette.page
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35) }
    SudoPasswordPage {
        id: page
        anchors.fill: parent
        // Stands in for the C++ dialog: its texts and state, without a check behind it.
        dialog: QtObject {
            readonly property string title: Texts.text("macosNeedAccess")
            readonly property string body: Texts.text("linuxNeedAccessContent")
            readonly property string hint: Texts.text("loginHintPassword")
            readonly property string notice: Texts.text("macosPasswordNotice")
            readonly property string allowText: Texts.text("macosAllow")
            readonly property string cancelText: Texts.text("macosCancel")
            property string text: ""
            readonly property string errorText: ""
            readonly property bool busy: false
            signal closed()
            function submit() {}
            function cancel() {}
        }
        Component.onCompleted: page.field.text = dialog.text
    }
}
