pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Account

// The account's devices: the plan's slots, the list with this machine marked,
// and removal. Pushed as a page (no route name); it cannot be left while a
// removal runs. The state and every rule behind it live in DevicesState.
PageBackground {
    id: root
    readonly property DevicesState state: DevicesState {}
    // What the views read: the state, or in the screenshots a stand-in with the
    // same members.
    property var devices: state
    // Read by the navigator before it closes this page.
    readonly property bool canLeave: devices.canLeave
    readonly property var pal: Theme.palette

    objectName: "devices-screen"
    maxContentWidth: ContentWidths.wide
    scrollable: true

    Component.onCompleted: devices.start()

    function goBack() {
        if (devices.canLeave)
            Navigator.popSafely(root)
    }

    Keys.onEscapePressed: goBack()

    Item {
        width: parent.width
        implicitHeight: column.implicitHeight

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            DevicesHeader {
                Layout.fillWidth: true
                canLeave: root.devices.canLeave
                backAction: () => root.goBack()
            }
            TickRulerPainter {
                Layout.fillWidth: true
                Layout.topMargin: 10
                Layout.preferredHeight: 14
            }
            DevicesIntro {
                Layout.fillWidth: true
                Layout.topMargin: 20
                busy: root.devices.loading
                refreshAction: () => root.devices.refresh()
            }
            DeviceSlotsCard {
                Layout.fillWidth: true
                Layout.topMargin: 20
                hasLimit: root.devices.hasLimit
                full: root.devices.full
                countText: root.devices.countText
                usedShare: root.devices.usedShare
            }
            RegisteredDevicesHeader {
                Layout.fillWidth: true
                Layout.topMargin: 24
                registered: root.devices.registered
            }

            // The list body: loading, error, empty or the rows.
            SurfaceCard {
                objectName: "devices-loading"
                visible: !root.devices.hasList && !root.devices.hasError
                Layout.fillWidth: true
                Layout.topMargin: 14
                padding: 32
                Item {
                    implicitHeight: 40
                    width: parent.width
                    Spinner {
                        anchors.centerIn: parent
                        width: 36
                        height: 36
                        color: "#D41835"
                    }
                }
            }
            DeviceStatePanel {
                objectName: "devices-error"
                visible: !root.devices.hasList && root.devices.hasError
                Layout.fillWidth: true
                Layout.topMargin: 14
                icon: "cloudOff"
                title: Texts.text("deviceNoData")
                text: root.devices.errorText
                buttonText: Texts.text("registerRetry")
                buttonAction: () => root.devices.refresh()
            }
            DeviceStatePanel {
                objectName: "devices-empty"
                visible: root.devices.hasList && root.devices.rows.length === 0
                Layout.fillWidth: true
                Layout.topMargin: 14
                icon: "devicesOther"
                title: Texts.text("deviceEmpty")
                text: Texts.text("deviceEmptySub")
            }
            SurfaceCard {
                objectName: "devices-list"
                visible: root.devices.hasList && root.devices.rows.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 14
                padding: 0
                // Only the rows near the view are made: a long list opens at once.
                LazyColumn {
                    id: rowList
                    objectName: "devices-rows"
                    width: parent.width
                    flickable: root.flickable
                    model: root.devices.rows
                    delegate: Column {
                        id: entry
                        required property var modelData
                        required property int index
                        DeviceRow {
                            width: parent.width
                            row: entry.modelData
                            removeAction: () => root.devices.requestRemove(entry.modelData.id)
                            copyAction: () => root.devices.copyHardwareId(entry.modelData.id)
                        }
                        Rectangle {
                            visible: entry.index < rowList.count - 1
                            width: parent.width - 32
                            x: 16
                            height: 1
                            color: root.pal.border
                        }
                    }
                }
            }
        }
    }
}
