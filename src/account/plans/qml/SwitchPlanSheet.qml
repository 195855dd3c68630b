import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Account

// The account's subscriptions in a bottom sheet; a row's button makes it the active
// one, then the opener's `switchedCallback` runs and the sheet closes with true.
SheetFrame {
    id: root
    objectName: "switchPlan-sheet"
    property var switchedCallback: null
    // False for a sheet that shows given subscriptions (screenshots).
    property bool autoStart: true
    readonly property alias model: planModel
    readonly property real windowHeight: Window.window ? Window.window.height : 800

    title: Texts.text("switchPlanTitle")
    scrollable: false
    Accessible.name: title
    footer: Component {
        AppText {
            objectName: "switchPlan-footer"
            text: Texts.text("switchPlanFooter")
            weight: 500; size: 13
            color: root.pal.textSecondary
            wrapMode: Text.WordWrap
            bottomPadding: 12
        }
    }

    SwitchPlanModel {
        id: planModel
        sheet: root
        switchedCallback: root.switchedCallback
    }
    Component.onCompleted: if (autoStart) planModel.start()

    Item {
        width: parent.width
        implicitHeight: planModel.loading || planModel.rows.length === 0 ? stateBox.implicitHeight
                                                                          : list.height
        Item {
            id: stateBox
            visible: planModel.loading || planModel.rows.length === 0
            width: parent.width
            implicitHeight: planModel.loading ? 36 + 64 : noPlans.implicitHeight + 64
            Spinner {
                objectName: "switchPlan-loading"
                visible: planModel.loading
                anchors.centerIn: parent
                width: 36; height: 36
                color: root.pal.accent
            }
            AppText {
                id: noPlans
                objectName: "switchPlan-empty"
                visible: !planModel.loading
                anchors.centerIn: parent
                width: parent.width - 64
                horizontalAlignment: Text.AlignHCenter
                text: Texts.text("switchPlanNoPlans")
                weight: 500; size: 15
                color: root.pal.textSecondary
                wrapMode: Text.WordWrap
            }
        }
        Flickable {
            id: list
            objectName: "switchPlan-list"
            visible: !stateBox.visible
            width: parent.width
            height: Math.min(rows.implicitHeight, root.windowHeight * 0.6)
            contentHeight: rows.implicitHeight
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollCue { visible: list.interactive }
            Column {
                id: rows
                width: list.width
                spacing: 12
                Repeater {
                    model: planModel.rows
                    SwitchPlanCard {
                        required property var modelData
                        required property int index
                        objectName: "switchPlan-row-" + index
                        width: rows.width
                        name: modelData.name
                        dataText: modelData.dataText
                        devicesText: modelData.devicesText
                        expiryText: modelData.expiryText
                        active: modelData.active
                        busy: planModel.busy
                        dark: root.dark
                        switchAction: modelData.switchable ? () => planModel.switchTo(index) : null
                    }
                }
            }
        }
    }
}
