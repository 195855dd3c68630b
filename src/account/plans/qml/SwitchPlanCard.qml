import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// One subscription of the switch sheet: its plan, data, devices and expiry; the
// active one is pink with an "Active" badge, the others carry a switch button that
// turns into a spinner while any switch runs.
SurfaceCard {
    id: root
    property string name: ""
    property string dataText: ""
    property string devicesText: ""
    property string expiryText: ""
    property bool active: false
    property bool busy: false
    property var switchAction: null
    readonly property color detailColor: dark ? "#98A2B3" : "#5E697D"

    padding: 16
    shadow: true
    fill: active ? (dark ? Qt.rgba(0xD4 / 255, 0x18 / 255, 0x35 / 255, 0.10) : "#FCEEF0") : "transparent"
    borderColor: active ? "#D41835" : "transparent"
    Accessible.name: name

    ColumnLayout {
        width: parent.width
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppText {
                objectName: root.objectName + "-name"
                Layout.fillWidth: true
                text: root.name
                weight: 800; size: 17
                color: root.active ? root.pal.accent : root.pal.text
                elide: Text.ElideRight
            }
            BadgeChip {
                objectName: root.objectName + "-active"
                visible: root.active
                label: Texts.text("switchPlanActive")
                badgeStyle: "tint"
                tone: "#D41835"
                dark: root.dark
            }
        }
        MonoText {
            objectName: root.objectName + "-details"
            Layout.topMargin: 10
            Layout.fillWidth: true
            text: Texts.text("switchPlanData") + " " + root.dataText + " GB · "
                  + Texts.text("switchPlanDevices") + " " + root.devicesText
            size: 13; weight: 600
            color: root.detailColor
            wrapMode: Text.WordWrap
        }
        MonoText {
            objectName: root.objectName + "-expiry"
            Layout.topMargin: 4
            Layout.fillWidth: true
            text: Texts.text("switchPlanExpiry") + " " + root.expiryText
            size: 13; weight: 600
            color: root.detailColor
        }
        ClickRegion {
            id: button
            objectName: root.objectName + "-switch"
            Accessible.name: Texts.text("switchPlanSwitchTo")
            // A subscription the backend sent without an id cannot be switched to.
            visible: !root.active && root.switchAction !== null
            Layout.fillWidth: true
            Layout.topMargin: 16
            radius: 14
            action: root.busy ? null : () => { if (typeof root.switchAction === "function") root.switchAction() }
            Rectangle {
                implicitHeight: 52
                radius: 14
                color: root.busy ? Qt.rgba(0xD4 / 255, 0x18 / 255, 0x35 / 255, 0.5) : "#D41835"
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: "white"
                    opacity: button.pressed ? 0.14 : (button.hovered && !root.busy ? 0.06 : 0)
                }
                AppText {
                    objectName: root.objectName + "-switch-label"
                    anchors.centerIn: parent
                    visible: !root.busy
                    text: Texts.text("switchPlanSwitchTo")
                    weight: 800; size: 16
                    color: "white"
                }
                Spinner {
                    objectName: root.objectName + "-spinner"
                    anchors.centerIn: parent
                    visible: root.busy
                    width: 18; height: 18
                    strokeWidth: 2
                    color: "white"
                }
            }
        }
    }
}
