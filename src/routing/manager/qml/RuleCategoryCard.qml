pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// One rule list: its header with the count badge, its rules (or "No rules yet.")
// and "Add Rule". `card` is one of RoutingRulesState's cards.
SurfaceCard {
    id: root
    property var card: ({ list: 0, rules: [], countText: "" })
    property var rules: null
    readonly property var pal: Theme.palette
    readonly property var kinds: [
        { key: "direct", icon: "swap", accent: "#16A34A", title: "routingDirect", sub: "routingDirectSub" },
        { key: "proxy", icon: "key", accent: "#64748B", title: "routingViaVpn", sub: "routingViaVpnSub" },
        { key: "block", icon: "block", accent: "#D41835", title: "routingBlock", sub: "routingBlockSub" }
    ]
    readonly property var kind: kinds[card.list] || kinds[0]
    readonly property string name: "routing-" + kind.key
    readonly property color accent: kind.accent
    readonly property int ruleCount: card.rules ? card.rules.length : 0

    objectName: name + "-card"
    padding: 16

    ColumnLayout {
        width: parent.width
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 40
                implicitHeight: 40
                radius: 12
                color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.14)
                RoutingIcon {
                    anchors.centerIn: parent
                    name: root.kind.icon
                    size: 21
                    color: root.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    objectName: root.name + "-title"
                    Layout.fillWidth: true
                    text: Texts.text(root.kind.title)
                    size: 15; weight: 700
                    color: root.pal.text
                    elide: Text.ElideRight
                }
                AppText {
                    Layout.fillWidth: true
                    text: Texts.text(root.kind.sub)
                    size: 12; weight: 500
                    color: root.pal.textSecondary
                    wrapMode: Text.WordWrap
                }
            }
            BadgeChip {
                objectName: root.name + "-count"
                Layout.alignment: Qt.AlignTop
                visible: root.ruleCount > 0
                label: root.card.countText
                badgeStyle: "tint"
                tone: root.accent
            }
        }

        AppText {
            objectName: root.name + "-empty"
            visible: root.ruleCount === 0
            Layout.fillWidth: true
            text: Texts.text("routingNoRules")
            size: 13; weight: 500
            color: root.pal.textSecondary
        }
        Repeater {
            model: root.card.rules
            delegate: RoutingRuleRow {
                id: row
                required property var modelData
                required property int index
                Layout.fillWidth: true
                name: root.name + "-rule-" + index
                matcher: modelData.matcher
                value: modelData.value
                accent: root.accent
                deleteAction: () => root.rules.removeRule(root.card.list, row.index)
            }
        }

        ClickRegion {
            id: add
            objectName: root.name + "-add"
            Layout.fillWidth: true
            radius: 12
            action: () => root.rules.addRule(root.card.list)
            Accessible.name: Texts.text("routingAddRule")
            Rectangle {
                implicitHeight: 36
                radius: 12
                color: add.hovered ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.08) : "transparent"
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 6
                    spacing: 6
                    RoutingIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "plus"
                        size: 18
                        color: root.accent
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Texts.text("routingAddRule")
                        size: 14; weight: 700
                        color: root.accent
                    }
                }
            }
        }
    }
}
