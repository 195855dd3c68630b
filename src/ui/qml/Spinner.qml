import QtQuick
import QtQuick.Shapes

// An indeterminate circular progress indicator: a turning arc.
Item {
    id: root
    property color color: "#D41835"
    property real strokeWidth: 4
    property bool running: visible

    implicitWidth: 36
    implicitHeight: 36

    Shape {
        id: arc
        anchors.fill: parent
        antialiasing: true
        // The OpenGL renderer draws a Shape without antialiasing: multisample it in a
        // layer (the layer follows the device pixel ratio).
        layer.enabled: true
        layer.samples: 4
        layer.smooth: true
        ShapePath {
            strokeColor: root.color
            fillColor: "transparent"
            strokeWidth: root.strokeWidth
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: (root.width - root.strokeWidth) / 2
                radiusY: (root.height - root.strokeWidth) / 2
                startAngle: -90
                sweepAngle: 270 * sweep.value + 20
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1300
            loops: Animation.Infinite
            running: root.running
        }
    }
    QtObject {
        id: sweep
        property real value: 0.3
    }
    SequentialAnimation {
        running: root.running
        loops: Animation.Infinite
        NumberAnimation { target: sweep; property: "value"; from: 0.05; to: 0.75; duration: 700; easing.type: Easing.InOutQuad }
        NumberAnimation { target: sweep; property: "value"; from: 0.75; to: 0.05; duration: 700; easing.type: Easing.InOutQuad }
    }
}
