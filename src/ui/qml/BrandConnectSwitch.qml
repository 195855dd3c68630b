import QtQuick
import Quolva.Ui

// The dashboard's connect switch. `changeAction(newValue)` is called on a tap or
// Enter/Space, only while enabled: an action is given and busy is false.
FocusScope {
    id: root
    property bool value: false
    property var changeAction: null
    property bool busy: false
    property bool dark: Theme.dark
    readonly property bool switchEnabled: typeof changeAction === "function" && !busy
    readonly property bool highlighted: activeFocus || mouse.containsMouse

    readonly property var easeInOut: [0.42, 0, 0.58, 1, 1, 1]

    function toggle() {
        if (switchEnabled)
            changeAction(!value)
    }

    objectName: "connect-switch"
    implicitWidth: 172
    implicitHeight: 94
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: "Quolva"
    Accessible.checkable: true
    Accessible.checked: value
    Accessible.focusable: true
    Accessible.onPressAction: toggle()
    Accessible.onToggleAction: toggle()

    // The keyboard focus ring, outside the track.
    Rectangle {
        objectName: "focus-ring"
        anchors.fill: parent
        anchors.margins: -5
        radius: 52
        color: "transparent"
        border.width: 2
        border.color: Theme.palette.accent
        visible: root.activeFocus && FocusCue.shown
    }
    Rectangle {
        id: track
        width: 172
        height: 94
        radius: 47
        color: root.value ? "#12A15E" : Theme.paletteFor(root.dark).switchTrackOff
        Behavior on color { ColorAnimation { duration: 260; easing.type: Easing.Bezier; easing.bezierCurve: root.easeInOut } }

        Shadows {
            shadows: Theme.brandCardShadows(root.dark)
            radius: track.radius
            opacity: root.value ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 260; easing.type: Easing.Bezier; easing.bezierCurve: root.easeInOut } }
        }
        Shadows {
            shadows: [{ color: Qt.rgba(0x12 / 255, 0xA1 / 255, 0x5E / 255, 0.28), dx: 0, dy: 10, blur: 22, spread: 0 }]
            radius: track.radius
            opacity: root.value ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 260; easing.type: Easing.Bezier; easing.bezierCurve: root.easeInOut } }
        }

        Rectangle {
            id: knob
            objectName: "connect-switch-knob"
            width: 82
            height: 82
            radius: 41
            y: 6
            x: root.value ? track.width - 6 - width : 6
            color: "white"
            Behavior on x { NumberAnimation { duration: 260; easing.type: Easing.Bezier; easing.bezierCurve: root.easeInOut } }
            Shadows {
                shadows: [{ color: Qt.rgba(0, 0, 0, 0x22 / 255), dx: 0, dy: 4, blur: 10, spread: 0 }]
                radius: knob.radius
            }
            Spinner {
                anchors.centerIn: parent
                width: 74
                height: 74
                strokeWidth: 3.5
                color: "#D41835"
                visible: root.busy
            }
            VectorIcon {
                anchors.fill: parent
                anchors.margins: 14.76
                source: root.value ? "qrc:/assets/brand/quolva-mark-color.svg" : "qrc:/assets/brand/quolva-mark-black.svg"
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.switchEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.toggle()
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            root.toggle()
            event.accepted = true
        }
    }
}
