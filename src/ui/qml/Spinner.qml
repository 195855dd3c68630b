import QtQuick
import Quolva.Ui

// An indeterminate circular progress indicator: a turning arc that grows and shrinks.
Item {
    id: root
    property color color: "#D41835"
    property real strokeWidth: 4
    property bool running: visible

    implicitWidth: 36
    implicitHeight: 36

    BusyArc {
        id: arc
        // How far the arc has turned, in degrees.
        property real turn: 0
        // The growing part of the arc, from 0.05 to 0.75.
        property real sweep: 0.3

        anchors.fill: parent
        color: root.color
        strokeWidth: root.strokeWidth
        startAngle: turn - 90
        sweepAngle: 270 * sweep + 20
    }
    NumberAnimation {
        target: arc
        property: "turn"
        from: 0
        to: 360
        duration: 1300
        loops: Animation.Infinite
        running: root.running
    }
    SequentialAnimation {
        running: root.running
        loops: Animation.Infinite
        NumberAnimation { target: arc; property: "sweep"; from: 0.05; to: 0.75; duration: 700; easing.type: Easing.InOutQuad }
        NumberAnimation { target: arc; property: "sweep"; from: 0.75; to: 0.05; duration: 700; easing.type: Easing.InOutQuad }
    }
}
