import QtQuick
import Quolva.Ui
import Quolva.Account

// The plan dialog while the plan list is on its way.
Rectangle {
    width: 420
    height: 760
    color: Theme.palette.page
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35) }
    PlanPurchaseSheet { anchors.fill: parent; autoStart: false }
}
