import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// One row of a settings card: icon, title with an optional subtitle, then the
// trailing control (the children), or a chevron when there is none, showChevron
// is set and the row has an action. With an action the whole row takes taps.
ClickRegion {
    id: root
    property string icon: "info"
    property string title: ""
    property string subtitle: ""
    property bool dark: Theme.dark
    property bool showChevron: true
    property color iconColor: "transparent"
    property color titleColor: "transparent"
    default property alias trailing: trailingHolder.data
    readonly property var pal: Theme.paletteFor(dark)
    readonly property bool hasTrailing: trailingHolder.children.length > 0

    enabled: true
    radius: 14
    Accessible.name: title
    Accessible.description: subtitle

    Rectangle {
        implicitWidth: row.implicitWidth + 32 - 12
        implicitHeight: row.implicitHeight + 28 - 12
        radius: 14
        color: root.hasAction && (root.hovered || root.pressed)
               ? Qt.rgba(root.pal.text.r, root.pal.text.g, root.pal.text.b, root.pressed ? 0.08 : 0.04)
               : "transparent"

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 14
            SettingsIcon {
                name: root.icon
                size: 22
                color: root.iconColor.a > 0 ? root.iconColor : root.pal.textSecondary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    objectName: root.objectName + "-title"
                    Layout.fillWidth: true
                    text: root.title
                    size: 15; weight: 500
                    color: root.titleColor.a > 0 ? root.titleColor : root.pal.text
                    elide: Text.ElideRight
                }
                AppText {
                    objectName: root.objectName + "-subtitle"
                    visible: root.subtitle.length > 0
                    Layout.fillWidth: true
                    text: root.subtitle
                    size: 13; weight: 500
                    color: root.pal.textSecondary
                    wrapMode: Text.WordWrap
                }
            }
            Item {
                id: trailingHolder
                visible: root.hasTrailing
                implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
                implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
            }
            Icon {
                visible: !root.hasTrailing && root.showChevron && root.hasAction
                name: "chevronRight"
                size: 20
                color: root.pal.textSecondary
            }
        }
    }
}
