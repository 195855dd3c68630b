import QtQuick
import Quolva.Ui

// Figures side by side in equal shares, with dividers. items: [{value, label, icon}].
Rectangle {
    id: root
    property var items: []
    property bool dark: Theme.dark
    readonly property var pal: Theme.paletteFor(dark)
    readonly property real cellWidth: items.length > 0 ? (width - (items.length - 1)) / items.length : width

    implicitHeight: row.implicitHeight
    color: pal.card
    border.width: 1
    border.color: pal.border
    radius: 20
    Shadows { shadows: Theme.brandCardShadows(root.dark); radius: 20 }

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        Repeater {
            model: root.items
            Row {
                required property var modelData
                required property int index
                height: row.height
                Rectangle {
                    visible: index > 0
                    width: 1
                    y: 12
                    height: parent.height - 24
                    color: root.pal.border
                }
                Item {
                    width: root.cellWidth
                    implicitHeight: cell.implicitHeight + 24
                    height: row.height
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
                                scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                                Icon {
                                    visible: !!modelData.icon
                                    name: modelData.icon || "info"
                                    size: 18
                                    color: root.pal.text
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                MonoText {
                                    text: modelData.value
                                    size: 21
                                    weight: 700
                                    color: root.pal.text
                                }
                            }
                        }
                        AppText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData.label
                            weight: 700; size: 11; spacing: 0.4
                            color: root.pal.textSecondary
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
