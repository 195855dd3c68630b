import QtQuick

// 3 of padding inside a 3-wide ring of radius + 3, so the child sits 6 inside the
// box's edge. The ring stays transparent whatever the highlight says.
Item {
    id: root
    property bool highlight: false
    property real radius: 0
    property bool fillContent: true
    default property alias content: inner.data
    readonly property Item contentChild: inner.children.length > 0 ? inner.children[0] : null

    implicitWidth: (contentChild ? contentChild.implicitWidth : 0) + 12
    implicitHeight: (contentChild ? contentChild.implicitHeight : 0) + 12

    Rectangle {
        anchors.fill: parent
        radius: root.radius + 3
        color: "transparent"
        border.width: 3
        border.color: "transparent"
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: 6
        onChildrenChanged: {
            if (root.fillContent && children.length > 0)
                children[0].anchors.fill = inner
        }
    }
}
