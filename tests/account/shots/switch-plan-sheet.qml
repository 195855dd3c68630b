import QtQuick
import Quolva.Ui
import Quolva.Account

// The switch-subscription sheet with three subscriptions, the second active.
Rectangle {
    width: 420
    height: 760
    color: Theme.palette.page
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35) }
    SwitchPlanSheet {
        id: sheet
        anchors.bottom: parent.bottom
        width: parent.width
        height: implicitHeight
        autoStart: false
        Component.onCompleted: sheet.model.showSubscriptions([
            { id: 1, plan_id: 3, plan: { name: "Basic", device_limit: 2 }, transfer_enable: 53687091200,
              device_limit: null, expired_at: 1798675200 },
            { id: 2, plan_id: 15, plan: { name: "Premium" }, transfer_enable: 107374182400,
              device_limit: 5, expired_at: 1803859200 },
            { id: 3, plan_id: 16, plan: { name: "Family Lifetime" }, transfer_enable: 1610612736 }
        ], 2)
    }
}
