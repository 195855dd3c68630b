import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Dashboard

// Route "/dashboard": the connect switch, the connection's state, time and
// traffic, the plan usage when it needs attention, the selected server and the
// device's id. The state and every rule behind it live in DashboardState.
PageBackground {
    id: root
    readonly property var pal: Theme.palette
    readonly property bool dark: Theme.dark
    readonly property DashboardModel dashboardModel: DashboardModel {}
    readonly property DashboardState dashboard: DashboardState {
        model: root.dashboardModel
    }
    // The update button's pending result.
    property var pendingRefresh: null

    objectName: "dashboard-screen"
    scrollable: true
    wrapper: true
    maxContentWidth: ContentWidths.regular
    firstFocus: connectSwitch

    Component.onCompleted: dashboard.initDashboard(root)
    // The model goes with the page (its destructor disposes it).
    Component.onDestruction: dashboard.disposeDashboard()

    Connections {
        target: root.dashboard
        function onRefreshFinished(result) {
            const pending = root.pendingRefresh
            root.pendingRefresh = null
            if (pending && pending.done)
                pending.done(result)
        }
    }

    function startRefresh() {
        const pending = {
            done: null,
            then: function (onDone) { this.done = onDone }
        }
        root.pendingRefresh = pending
        root.dashboard.pressRefresh()
        return pending
    }

    ColumnLayout {
        width: parent.width
        height: parent.height
        spacing: 0

        // 1. The logo and the menu.
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            BrandLogo {
                kind: "horizontal"
                logoHeight: 28
                dark: root.dark
            }
            Item { Layout.fillWidth: true }
            HoverInkCard {
                objectName: "dashboard-menu"
                radius: 14
                action: () => root.dashboard.openSettings()
                Accessible.name: Texts.text("settingsAccount")
                Rectangle {
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: 14
                    color: root.pal.card
                    border.width: 1
                    border.color: root.pal.border
                    DashboardIcon {
                        anchors.centerIn: parent
                        name: "menu"
                        size: 22
                        color: root.pal.text
                    }
                }
            }
        }
        Item { Layout.preferredHeight: 14 }
        // 2. The ruler.
        TickRulerStrip {
            Layout.fillWidth: true
        }
        // 3. The plan usage, when the plan has expired or its data is used up.
        UsageCard {
            objectName: "dashboard-usage-card"
            Layout.fillWidth: true
            Layout.topMargin: 16
            visible: root.dashboard.showUsageCard
            dark: root.dark
            daysText: root.dashboard.usageDaysText
            unlimited: root.dashboard.usageUnlimited
            amountText: root.dashboard.usageAmountText
            fraction: root.dashboard.usageFraction
            barColor: root.dashboard.usageBarColor
            warningText: root.dashboard.usageWarningText
            buyLabel: Texts.text("homeBuyMore")
            buyAction: () => root.dashboard.pressBuyMore()
        }
        // 4.
        Item { Layout.fillHeight: true; Layout.minimumHeight: 24 }
        // 5. The connect switch.
        BrandConnectSwitch {
            id: connectSwitch
            objectName: "dashboard-switch"
            Layout.alignment: Qt.AlignHCenter
            dark: root.dark
            value: root.dashboard.connected
            busy: root.dashboard.switchBusy
            changeAction: root.dashboard.switchBusy ? null : (v => root.dashboard.pressSwitch(v))
            Accessible.name: root.dashboard.headline
        }
        Item { Layout.preferredHeight: 18 }
        // 6. The state and the public address.
        AppText {
            objectName: "dashboard-headline"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.dashboard.headline
            size: 26; weight: 800
            color: root.pal.text
        }
        Item { Layout.preferredHeight: 4 }
        AppText {
            objectName: "dashboard-ip"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.dashboard.ipLine
            size: 13; weight: 500
            color: root.pal.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item { Layout.preferredHeight: 22 }
        // 7. Time and traffic.
        StatRow {
            objectName: "dashboard-traffic"
            Layout.fillWidth: true
            dark: root.dark
            items: [
                { value: root.dashboard.timeText, label: Texts.text("homeTime"), icon: "" },
                { value: root.dashboard.downloadText, label: Texts.text("homeDownload"), icon: "arrowDown" },
                { value: root.dashboard.uploadText, label: Texts.text("homeUpload"), icon: "arrowUp" }
            ]
        }
        // 8.
        Item { Layout.fillHeight: true; Layout.minimumHeight: 24 }
        // 9. The selected server.
        SelectedServerCard {
            objectName: "dashboard-server-card"
            Layout.fillWidth: true
            dark: root.dark
            iconCode: root.dashboard.serverFlag
            title: root.dashboard.serverTitle
            subtitle: root.dashboard.serverSubtitle
            dotColor: root.dashboard.updating ? "#B6770A" : "#12A15E"
            changeLabel: Texts.text("pinnedLocationChange")
            changeAction: () => root.dashboard.pressChangeServer()
            updateTooltip: Texts.text("pinnedLocationRefresh")
            updateAction: () => root.startRefresh()
        }
        Item { Layout.preferredHeight: 14 }
        // 10. The device.
        DeviceIdCard {
            objectName: "dashboard-device-card"
            Layout.fillWidth: true
            dark: root.dark
            idText: root.dashboard.idText
        }
    }
}
