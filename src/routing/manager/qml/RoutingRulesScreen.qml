pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Routing

// The user's routing rules: the domain strategy and the Direct, Via VPN and Block
// lists. Pushed as a page; every change is saved at once (RoutingRulesState).
PageBackground {
    id: root
    readonly property RoutingRulesState state: RoutingRulesState {}
    // What the views read: the state, or in the screenshots a stand-in with the
    // same members.
    property var rules: state
    readonly property var pal: Theme.palette

    objectName: "routing-screen"
    maxContentWidth: ContentWidths.wide
    scrollable: true
    focus: true

    function goBack() {
        Navigator.popSafely(root)
    }

    Keys.onEscapePressed: goBack()
    Keys.onBackPressed: goBack()

    Item {
        width: parent.width
        implicitHeight: column.implicitHeight

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            RoutingManagerHeader {
                Layout.fillWidth: true
                backAction: () => root.goBack()
            }
            AppText {
                objectName: "routing-explanation"
                Layout.fillWidth: true
                Layout.topMargin: 14
                text: Texts.text("routingRuleExplanation")
                size: 13; weight: 500; lineHeightFactor: 1.4
                color: root.pal.textSecondary
                wrapMode: Text.WordWrap
            }
            RoutingSectionLabel {
                Layout.topMargin: 22
                label: Texts.text("routingStrategy")
            }
            SurfaceCard {
                Layout.fillWidth: true
                Layout.topMargin: 10
                DomainStrategyCard {
                    width: parent.width
                    rules: root.rules
                }
            }
            RoutingSectionLabel {
                Layout.topMargin: 22
                label: Texts.text("routingRules")
            }
            Repeater {
                model: root.rules.cards
                delegate: RuleCategoryCard {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    card: modelData
                    rules: root.rules
                }
            }
        }
    }
}
