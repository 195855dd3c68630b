pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Account

// The route "/settings": the account and its plan, every setting of the app,
// logout and the versions. The state and every rule behind it live in
// AccountSettingsState; this view only draws it.
PageBackground {
    id: root
    readonly property AccountSettingsState state: AccountSettingsState {}
    // What the views read: the state, or in the screenshots a stand-in with the
    // same members.
    property var account: state
    readonly property bool dark: Theme.dark
    readonly property var pal: Theme.palette

    objectName: "settings-screen"
    maxContentWidth: ContentWidths.wide
    scrollable: true
    focus: true

    Component.onCompleted: account.start()

    function goBack() {
        Navigator.popSafely(root)
    }

    Keys.onEscapePressed: goBack()
    Keys.onBackPressed: goBack()

    Connections {
        target: root.account
        function onSnackRequested(text) { snack.show(text) }
    }

    Item {
        width: parent.width
        implicitHeight: column.implicitHeight

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                HoverInkCard {
                    objectName: "settings-back"
                    radius: 14
                    action: () => root.goBack()
                    Accessible.name: Texts.text("accessBack")
                    Item {
                        implicitWidth: 44
                        implicitHeight: 44
                        Icon {
                            anchors.centerIn: parent
                            name: "arrowBack"
                            size: 22
                            color: root.pal.text
                        }
                    }
                }
                AppText {
                    objectName: "settings-title"
                    Layout.fillWidth: true
                    text: Texts.text("settingsAccount")
                    size: 20; weight: 800
                    color: root.pal.text
                    elide: Text.ElideRight
                }
            }
            TickRulerPainter {
                Layout.fillWidth: true
                Layout.topMargin: 10
                Layout.preferredHeight: 14
            }

            AccountCardView {
                Layout.fillWidth: true
                Layout.topMargin: 18
                account: root.account
            }
            StatRow {
                objectName: "settings-stats"
                Layout.fillWidth: true
                Layout.topMargin: 14
                items: [
                    { value: root.account.capacityText, label: Texts.text("settingsDataCapacity") },
                    { value: root.account.usedText, label: Texts.text("settingsDataUsed") },
                    { value: root.account.expiryDaysText, label: Texts.text("settingsDataExpiry") }
                ]
            }

            SettingsSectionLabel {
                Layout.topMargin: 24
                Layout.leftMargin: 4
                label: Texts.text("settingsSecurity")
            }
            SurfaceCard {
                Layout.fillWidth: true
                Layout.topMargin: 10
                padding: 4
                SettingsRow {
                    objectName: "settings-devices"
                    width: parent.width
                    icon: "devices"
                    title: Texts.text("settingsDeviceManagement")
                    subtitle: Texts.text("settingsDeviceManagementSub")
                    action: () => root.account.openDevices()
                }
            }

            SettingsSectionLabel {
                Layout.topMargin: 24
                Layout.leftMargin: 4
                label: Texts.text("settingsPlan")
            }
            SurfaceCard {
                Layout.fillWidth: true
                Layout.topMargin: 10
                padding: 4
                Column {
                    width: parent.width
                    SettingsRow {
                        objectName: "settings-plan"
                        width: parent.width
                        icon: "renew"
                        title: root.account.hasPlan ? Texts.text("settingsRenewPlan") : Texts.text("settingsBuyNewPlan")
                        action: () => root.account.openPlanSheet()
                    }
                    SettingsDivider { width: parent.width }
                    SettingsRow {
                        objectName: "settings-switch-plan"
                        width: parent.width
                        icon: "swap"
                        title: Texts.text("settingsSwitchPlan")
                        action: () => root.account.openSwitchPlanSheet()
                    }
                }
            }

            SettingsSectionLabel {
                Layout.topMargin: 24
                Layout.leftMargin: 4
                label: Texts.text("settingsApp")
            }
            SurfaceCard {
                Layout.fillWidth: true
                Layout.topMargin: 10
                padding: 4
                AppSettingsRows {
                    width: parent.width
                    account: root.account
                    screen: root
                }
            }

            ClickRegion {
                id: logout
                objectName: "settings-logout"
                Layout.fillWidth: true
                Layout.topMargin: 24
                implicitHeight: 52
                radius: 26
                action: () => root.account.openLogoutDialog()
                Accessible.name: Texts.text("settingsLogout")
                Rectangle {
                    radius: height / 2
                    color: logout.hovered ? Qt.rgba(0.831, 0.094, 0.208, 0.06) : "transparent"
                    border.width: 1.4
                    border.color: root.pal.accent
                    AppText {
                        anchors.centerIn: parent
                        text: Texts.text("settingsLogout")
                        size: 16; weight: 800
                        color: root.pal.accent
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 18
                spacing: 6
                AppText {
                    objectName: "settings-app-version"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Quolva " + (root.account.appVersion.length > 0 ? "v" + root.account.appVersion : "")
                    size: 13
                    color: root.pal.textSecondary
                }
                Row {
                    Layout.alignment: Qt.AlignHCenter
                    SettingsFooterLink {
                        objectName: "settings-terms-link"
                        label: Texts.text("settingsTermsLabel")
                        action: () => root.account.openPrivacyPage()
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "  \u2022  "
                        size: 13
                        color: root.pal.textSecondary
                    }
                    SettingsFooterLink {
                        objectName: "settings-privacy-link"
                        label: Texts.text("settingsPrivacyLabel")
                        action: () => root.account.openPrivacyPage()
                    }
                }
                AppText {
                    objectName: "settings-device-label"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: column.width
                    text: "X-Device: " + root.account.deviceLabelText
                    size: 11
                    color: root.pal.textSecondary
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                AppText {
                    objectName: "settings-core-version"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Xray: " + root.account.coreVersionText
                    size: 11
                    color: root.pal.textSecondary
                }
            }
        }
    }

    SettingsSnackBar {
        id: snack
        parent: root
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
