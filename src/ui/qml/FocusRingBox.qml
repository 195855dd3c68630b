import QtQuick
import Quolva.Ui

// Holds one control at its own size and draws the keyboard focus ring around it:
// a 2-wide ring in the brand colour, 3 outside the control's edge, so the ring
// never moves the visible edges that line up with the fields and buttons around.
// Shown only while the keyboard is in use (FocusCue).
Item {
    id: root
    property bool highlight: false
    property real radius: 0
    property bool fillContent: true
    default property alias content: inner.data
    readonly property Item contentChild: inner.children.length > 0 ? inner.children[0] : null

    implicitWidth: contentChild ? contentChild.implicitWidth : 0
    implicitHeight: contentChild ? contentChild.implicitHeight : 0

    Item {
        id: inner
        anchors.fill: parent
        onChildrenChanged: {
            if (root.fillContent && children.length > 0)
                children[0].anchors.fill = inner
        }
    }
    Rectangle {
        objectName: "focus-ring"
        anchors.fill: parent
        anchors.margins: -5
        radius: root.radius > 0 ? root.radius + 5 : 0
        color: "transparent"
        border.width: 2
        border.color: Theme.palette.accent
        visible: root.highlight && FocusCue.shown
    }
}
