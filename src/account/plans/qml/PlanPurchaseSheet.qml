pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Account

// The plan dialog: the offered plan as a selectable card, "Contact Admin" (the
// contact sheet over this one) and "Close". While it is open it listens to the
// store's purchase updates (PlanPurchaseModel). The opener redraws when it closes:
// nothing here changes what the opener shows before then.
Item {
    id: root
    objectName: "plans-sheet"
    // False for a sheet that shows given plans (screenshots) instead of loading them.
    property bool autoStart: true
    property bool dark: Theme.dark
    readonly property alias model: planModel
    readonly property var pal: Theme.paletteFor(dark)
    readonly property real windowHeight: Window.window ? Window.window.height : 800

    implicitHeight: Math.min(windowHeight, card.implicitHeight + 36)
    Accessible.name: Texts.text("payTitle")
    // "Contact Admin" takes the keyboard focus, or the close icon while no plan is
    // selected (the button is disabled until the list arrives).
    readonly property Item firstFocus: contactButton.enabled ? contactButton : closeIcon

    PlanPurchaseModel { id: planModel }
    Component.onCompleted: if (autoStart) planModel.start()

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 520)
        height: Math.min(implicitHeight, root.height - 36)
        implicitHeight: column.implicitHeight + 34
        radius: 28
        color: root.dark ? "#101828" : "#F9FAFB"
        border.width: 1
        border.color: root.dark ? "#232E45" : "#DEE2E8"
        Shadows { shadows: Theme.cardShadows(root.dark); radius: 28 }
        // Taps on the card stay on the card.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            anchors.topMargin: 18
            anchors.bottomMargin: 16
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppText {
                    objectName: "plans-title"
                    Layout.fillWidth: true
                    text: Texts.text("payTitle")
                    weight: 900; size: 24
                    color: root.pal.text
                    wrapMode: Text.WordWrap
                }
                ClickRegion {
                    id: closeIcon
                    objectName: "plans-close-icon"
                    Accessible.name: Texts.text("payExit")
                    radius: 22
                    action: () => Navigator.popSafely(root)
                    Rectangle {
                        implicitWidth: 44
                        implicitHeight: 44
                        radius: 22
                        color: root.pal.card
                        border.width: 1
                        border.color: root.pal.border
                        Icon { anchors.centerIn: parent; name: "close"; size: 22; color: root.pal.text }
                    }
                }
            }

            AppText {
                objectName: "plans-loading"
                visible: planModel.loading && planModel.plans.length === 0
                Layout.topMargin: 18 + 16
                Layout.bottomMargin: 18
                text: Texts.text("payLoading")
                weight: 500; size: 13
                color: root.pal.textSecondary
            }

            Flickable {
                id: list
                objectName: "plans-list"
                visible: !planModel.loading || planModel.plans.length > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 16
                Layout.preferredHeight: cards.implicitHeight
                Layout.minimumHeight: Math.min(cards.implicitHeight, 120)
                contentHeight: cards.implicitHeight
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollCue { visible: list.interactive }
                Column {
                    id: cards
                    width: list.width
                    Repeater {
                        model: planModel.plans
                        PlanCard {
                            required property var modelData
                            required property int index
                            objectName: "plans-card-" + index
                            width: cards.width
                            name: modelData.name
                            priceText: modelData.priceText
                            selected: modelData.id === planModel.selectedPlanId
                            dark: root.dark
                            action: () => planModel.selectPlan(modelData.id)
                        }
                    }
                }
            }

            ClickRegion {
                id: contactButton
                objectName: "plans-contact-admin"
                Accessible.name: Texts.text("payContactAdmin")
                readonly property bool enabledState: planModel.selectedPlanId !== -1
                Layout.fillWidth: true
                Layout.topMargin: 4
                radius: 14
                enabled: enabledState
                action: enabledState ? () => planModel.contactAdmin(root) : null
                Rectangle {
                    implicitHeight: 52
                    radius: 14
                    color: "#D41835"
                    opacity: contactButton.enabledState ? 1 : 0.5
                    Rectangle {
                        anchors.fill: parent
                        radius: 14
                        color: "white"
                        opacity: contactButton.pressed ? 0.14 : (contactButton.hovered ? 0.06 : 0)
                    }
                    AppText {
                        anchors.centerIn: parent
                        text: Texts.text("payContactAdmin")
                        weight: 800; size: 16
                        color: "white"
                    }
                }
            }

            ClickRegion {
                objectName: "plans-close"
                Accessible.name: Texts.text("payExit")
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                radius: 10
                action: () => Navigator.popSafely(root)
                AppText {
                    text: Texts.text("payExit")
                    weight: 700; size: 14
                    color: root.pal.textSecondary
                    leftPadding: 12; rightPadding: 12; topPadding: 8; bottomPadding: 8
                }
            }
        }
    }
}
