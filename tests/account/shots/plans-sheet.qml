import QtQuick
import Quolva.Ui
import Quolva.Account

// The plan dialog over a page, with the offered plan selected.
Rectangle {
    width: 420
    height: 760
    color: Theme.palette.page
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35) }
    PlanPurchaseSheet {
        id: sheet
        anchors.fill: parent
        autoStart: false
        Component.onCompleted: sheet.model.showPlanList([
            { id: 3, name: "Basic", month_price: 2000000 },
            { id: 15, name: "Premium", month_price: 5000000 }
        ])
    }
}
