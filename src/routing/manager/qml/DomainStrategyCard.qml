pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// The domain strategy: its fixed heading, the shown strategy's description and
// one chip per choice. A tap on a chip, the selected one included, saves it.
ColumnLayout {
    id: root
    property var rules: null
    readonly property var pal: Theme.palette

    spacing: 8

    MonoText {
        text: "domainStrategy"
        size: 14; weight: 700
        color: root.pal.text
    }
    AppText {
        objectName: "routing-strategy-description"
        Layout.fillWidth: true
        text: root.rules ? root.rules.strategyDescription : ""
        size: 13; weight: 500
        color: root.pal.textSecondary
        wrapMode: Text.WordWrap
    }
    Flow {
        Layout.fillWidth: true
        spacing: 4
        Repeater {
            model: root.rules ? root.rules.strategyChoices : []
            delegate: RoutingChip {
                id: chip
                required property string modelData
                objectName: "routing-strategy-" + modelData
                label: modelData
                mono: true
                selected: root.rules && root.rules.domainStrategy === modelData
                action: () => root.rules.chooseStrategy(chip.modelData)
            }
        }
    }
}
