import QtQuick
import Quolva.Ui
import Quolva.Account

// The logout question over its barrier.
Rectangle {
    width: 420
    height: 760
    color: Qt.rgba(0, 0, 0, Theme.dark ? 0.55 : 0.45)
    LogoutDialog { anchors.fill: parent }
}
