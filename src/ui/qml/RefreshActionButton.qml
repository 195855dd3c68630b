pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui

// The animated update button: idle, busy (bobbing arrow in a turning arc), then
// success or failure for 1600 ms. `action` returns true, false, nothing, or a
// promise-like value with then(); a throw or a rejection counts as false.
HoverInkCard {
    id: root
    property var refreshAction: null
    property string tooltip: ""
    property bool dark: Theme.dark
    readonly property int phase: controller.phaseIndex
    readonly property alias controller: controller
    readonly property var pal: Theme.paletteFor(dark)

    readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]
    readonly property var easeOutBack: [0.175, 0.885, 0.32, 1.275, 1, 1]
    readonly property var easeIn: [0.42, 0, 1, 1, 1, 1]
    readonly property var easeOutCubic: [0.215, 0.61, 0.355, 1, 1, 1]

    readonly property color background: {
        if (controller.busy || controller.failure)
            return pal.refreshTint
        return controller.success ? pal.greenTint : "transparent"
    }
    readonly property color iconColor: {
        if (controller.busy || controller.failure)
            return pal.accent
        return controller.success ? "#12A15E" : pal.textSecondary
    }
    readonly property string iconName: controller.success ? "check" : (controller.failure ? "priorityHigh" : "download")

    function press() {
        if (!controller.press())
            return
        spin.settle.stop()
        spin.loop.restart()
        let result
        try {
            result = typeof root.refreshAction === "function" ? root.refreshAction() : undefined
        } catch (e) {
            finished(false)
            return
        }
        if (result !== null && result !== undefined && typeof result.then === "function")
            result.then(value => finished(value), () => finished(false))
        else
            finished(result)
    }

    function finished(value) {
        try {
            spin.loop.stop()
            spin.pendingResult = value
            spin.settle.duration = Math.round((1 - spin.t) * 450)
            spin.settle.start()
        } catch (e) {
            // The button is gone: the phase change is dropped.
        }
    }

    objectName: "refresh-button"
    radius: 16
    action: root.press
    Accessible.name: tooltip
    Accessible.role: Accessible.Button

    RefreshActionController {
        id: controller
    }

    QtObject {
        id: spin
        property real t: 0
        property var pendingResult
        property NumberAnimation loop: NumberAnimation {
            target: spin; property: "t"; from: 0; to: 1; duration: 850; loops: Animation.Infinite
        }
        property NumberAnimation settle: NumberAnimation {
            target: spin; property: "t"; to: 1
            easing.type: Easing.Bezier; easing.bezierCurve: root.easeOutCubic
            onFinished: {
                spin.t = 0
                controller.finish(spin.pendingResult)
            }
        }
    }

    Rectangle {
        id: face
        implicitWidth: 32
        implicitHeight: 32
        radius: 16
        color: root.background
        scale: root.pressed ? 0.9 : 1
        Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        Behavior on color { ColorAnimation { duration: 260; easing.type: Easing.Bezier; easing.bezierCurve: root.easeOut } }

        // The turning arc: 0.3 of a circle from the top, stroke 2, round ends, in the accent.
        VectorIcon {
            anchors.fill: parent
            opacity: controller.busy ? 1 : 0
            rotation: spin.t * 360
            Behavior on opacity { NumberAnimation { duration: 220 } }
            grid: 32
            path: "M16 1 A15 15 0 0 1 30.266 20.635"
            color: root.pal.accent
            strokeWidth: 2
        }
        Repeater {
            model: ["download", "check", "priorityHigh"]
            Icon {
                id: mark
                required property string modelData
                readonly property bool shown: root.iconName === modelData
                anchors.centerIn: parent
                anchors.verticalCenterOffset: modelData === "download" ? 1.5 * Math.sin(2 * Math.PI * spin.t) : 0
                name: modelData
                size: 19.84
                color: root.iconColor
                opacity: shown ? 1 : 0
                scale: shown ? 1 : 0.5
                Behavior on color { ColorAnimation { duration: 220 } }
                Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: mark.shown ? root.easeOutBack : root.easeIn } }
                Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: mark.shown ? root.easeOutBack : root.easeIn } }
            }
        }
    }

    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.text: tooltip
    ToolTip.delay: 500
}
