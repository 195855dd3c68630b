import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// One row of a settings card: icon, title with an optional subtitle, then the
// trailing control (the children), or a chevron when there is none, showChevron
// is set and the row has an action. With an action the whole row takes taps
// and the keyboard focus; the trailing control takes its own taps.
Item {
    id: root
    property string icon: "info"
    property string title: ""
    property string subtitle: ""
    property bool dark: Theme.dark
    property bool showChevron: true
    property color iconColor: "transparent"
    property color titleColor: "transparent"
    property var action: null
    default property alias trailing: trailingHolder.data
    readonly property var pal: Theme.paletteFor(dark)
    readonly property bool hasAction: typeof action === "function"
    readonly property bool hasTrailing: trailingHolder.children.length > 0

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 28

    ClickRegion {
        id: region
        anchors.fill: parent
        radius: 14
        action: root.action
        activeFocusOnTab: root.hasAction
        Accessible.role: root.hasAction ? Accessible.Button : Accessible.Grouping
        Accessible.name: root.title
        Accessible.description: root.subtitle
        Item {
            Rectangle {
                anchors.fill: parent
                visible: root.hasAction
                radius: 14
                color: Qt.rgba(root.pal.text.r, root.pal.text.g, root.pal.text.b,
                               region.pressed ? 0.08 : (region.hovered ? 0.04 : 0))
            }
            RowLayout {
                id: row
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 14
                anchors.bottomMargin: 14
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
}
