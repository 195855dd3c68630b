import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui

// One rule: its matcher's value name as a tag, the value, and the delete button.
RowLayout {
    id: root
    property string name: ""
    property string matcher: ""
    property string value: ""
    property color accent: "#D41835"
    property var deleteAction: null
    readonly property var pal: Theme.palette

    spacing: 10

    Rectangle {
        implicitWidth: tag.implicitWidth + 14
        implicitHeight: tag.implicitHeight + 6
        radius: 8
        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.12)
        MonoText {
            id: tag
            anchors.centerIn: parent
            text: root.matcher
            size: 11; weight: 700
            color: root.accent
        }
    }
    MonoText {
        objectName: root.name + "-value"
        Layout.fillWidth: true
        text: root.value
        size: 13
        color: root.pal.text
        elide: Text.ElideRight
    }
    ClickRegion {
        id: remove
        objectName: root.name + "-delete"
        radius: 10
        action: root.deleteAction
        Accessible.name: Texts.text("routingDeleteRule")
        ToolTip.visible: remove.hovered
        ToolTip.text: Texts.text("routingDeleteRule")
        ToolTip.delay: 500
        Rectangle {
            implicitWidth: 30
            implicitHeight: 30
            radius: 10
            color: remove.hovered ? root.pal.switchTrackOff : "transparent"
            RoutingIcon {
                anchors.centerIn: parent
                name: "close"
                size: 18
                color: root.pal.textSecondary
            }
        }
    }
}
