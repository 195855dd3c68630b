import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui

// The signed-in account: avatar, e-mail with the PREMIUM badge, the plan line,
// the reload button, the 30-day bar with the days and until texts, and the time
// of the last reload. `account` is the screen's AccountSettingsState.
SurfaceCard {
    id: root
    property var account: null
    readonly property var pal: Theme.palette

    objectName: "settings-account-card"
    padding: 18
    fill: Qt.rgba(0.831, 0.094, 0.208, Theme.dark ? 0.10 : 0.05)
    borderColor: Qt.rgba(0.831, 0.094, 0.208, 0.22)

    ColumnLayout {
        width: parent.width
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            SettingsAvatar {
                initials: root.account ? root.account.initials : ""
            }
            ColumnLayout {
                // Takes the room left; long texts are cut rather than widening the card.
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                spacing: 3
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    AppText {
                        objectName: "settings-email"
                        Layout.fillWidth: true
                        Layout.maximumWidth: implicitWidth
                        text: root.account ? root.account.emailText : ""
                        size: 15; weight: 700
                        color: root.pal.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    BadgeChip {
                        id: badge
                        objectName: "settings-premium"
                        visible: root.account && root.account.hasPlan
                        label: "PREMIUM"
                        badgeStyle: "outline"
                    }
                    Item { Layout.fillWidth: true }
                }
                AppText {
                    objectName: "settings-plan-name"
                    Layout.fillWidth: true
                    text: root.account ? root.account.planLine : ""
                    size: 13; weight: 500
                    color: root.pal.textSecondary
                    elide: Text.ElideRight
                }
            }
            AccountReloadButton {
                objectName: "settings-reload"
                Layout.alignment: Qt.AlignTop
                busy: root.account ? root.account.reloading : false
                tapAction: () => root.account.reload()
            }
        }

        ProgressBar {
            id: bar
            objectName: "settings-days-bar"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: root.account && root.account.barValue >= 0 ? root.account.barValue : 0
            indeterminate: !root.account || root.account.barValue < 0
            background: Rectangle {
                implicitHeight: 6
                radius: 3
                color: Qt.rgba(0.831, 0.094, 0.208, 0.14)
            }
            contentItem: Item {
                implicitHeight: 6
                clip: true
                Rectangle {
                    visible: !bar.indeterminate
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: 3
                    color: root.pal.accent
                }
                Rectangle {
                    visible: bar.indeterminate
                    width: bar.width * 0.3
                    height: parent.height
                    radius: 3
                    color: root.pal.accent
                    XAnimator on x {
                        running: bar.indeterminate && bar.visible
                        from: -bar.width * 0.3
                        to: bar.width
                        duration: 1400
                        loops: Animation.Infinite
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppText {
                objectName: "settings-days"
                text: root.account ? root.account.daysText : ""
                size: 12; weight: 700
                color: root.pal.text
            }
            Item { Layout.fillWidth: true }
            AppText {
                objectName: "settings-until"
                text: Texts.text("settingsUntil") + " " + (root.account ? root.account.untilText : "")
                size: 12
                color: root.pal.textSecondary
            }
        }
        AppText {
            objectName: "settings-updated"
            visible: text.length > 0
            text: root.account ? root.account.updatedText : ""
            size: 11
            color: root.pal.textSecondary
        }
    }
}
