pragma ComponentBehavior: Bound
import QtQuick
import Quolva.Ui

// Figures side by side in equal shares, with dividers. items: [{value, label, icon}].
Rectangle {
    id: root
    property var items: []
    property bool dark: Theme.dark
    readonly property var pal: Theme.paletteFor(dark)
    readonly property int count: items ? items.length : 0
    readonly property real cellWidth: count > 0 ? (width - (count - 1)) / count : width

    implicitHeight: row.implicitHeight
    color: pal.card
    border.width: 1
    border.color: pal.border
    radius: 20
    Shadows { shadows: Theme.brandCardShadows(root.dark); radius: 20 }

    Row {
        id: row
        spacing: 1
        Repeater {
            model: root.items
            Item {
                id: stat
                required property var modelData
                width: root.cellWidth
                implicitHeight: cell.implicitHeight + 24
                height: Math.max(implicitHeight, row.implicitHeight)
                Column {
                    id: cell
                    anchors.centerIn: parent
                    width: parent.width - 16
                    spacing: 3
                    Item {
                        width: parent.width
                        height: valueRow.implicitHeight * valueRow.scale
                        Row {
                            id: valueRow
                            anchors.centerIn: parent
                            spacing: 3
                            // Scaled down as a whole to fit the item's width.
                            scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                            Icon {
                                visible: !!stat.modelData.icon
                                name: stat.modelData.icon || "info"
                                size: 18
                                color: root.pal.text
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            MonoText {
                                text: stat.modelData.value
                                size: 21
                                weight: 700
                                color: root.pal.text
                            }
                        }
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: stat.modelData.label
                        weight: 700; size: 11; spacing: 0.4
                        color: root.pal.textSecondary
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
    // Dividers between the items: 1 wide, 12 of indent at both ends.
    Repeater {
        model: Math.max(0, root.count - 1)
        Rectangle {
            required property int index
            x: (index + 1) * root.cellWidth + index
            y: 12
            width: 1
            height: Math.max(0, root.height - 24)
            color: root.pal.border
        }
    }
}
