import QtQuick

// Every custom tappable element: a tap or Enter/Space calls `action`; the cursor
// is the pointing hand only while there is an action. The child sits in a
// FocusRingBox that shows its ring while the element has keyboard focus. The tap
// area lies under the child, so a control inside it (a switch, a button) takes
// its own taps and the rest of the region calls `action`.
FocusScope {
    id: root
    property var action: null
    property real radius: 0
    property bool fillContent: true
    property alias hovered: mouse.containsMouse
    property alias pressed: mouse.pressed
    readonly property bool hasAction: typeof action === "function"
    readonly property bool highlighted: activeFocus || mouse.containsMouse
    default property alias content: ring.content

    function activate() {
        if (hasAction)
            action()
    }

    implicitWidth: ring.implicitWidth
    implicitHeight: ring.implicitHeight
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: activate()

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.hasAction ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.activate()
    }
    FocusRingBox {
        id: ring
        anchors.fill: parent
        radius: root.radius
        highlight: root.activeFocus
        fillContent: root.fillContent
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            root.activate()
            event.accepted = true
        }
    }
}
