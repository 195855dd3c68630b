import QtQuick
import Quolva.Ui

// ScrollCue in plain Qt Quick, for the first-run screens: a first start reads no
// controls module. It looks and answers the pointer like ScrollCue on `area` (the
// Basic style's vertical ScrollBar, always shown while the content is taller than
// the area): a handle of 6 with 2 of padding, at least as tall as the bar is wide,
// in the colours a ScrollCue has in the app's window (its palette's mid, and the
// Basic style's dark while pressed); a press on the handle drags it, a press beside
// it centres the handle under the pointer as it moves and on release.
// Lay it along the area's right edge.
Item {
    id: cue
    required property Flickable area
    readonly property real padding: 2
    readonly property real size: area.visibleArea.heightRatio
    readonly property real position: area.visibleArea.yPosition
    readonly property real minimumSize: height > 0 ? width / height : 0
    readonly property real visualPosition: {
        if (minimumSize > size && size !== 1)
            return position / (1 - size) * (1 - minimumSize)
        return position
    }
    readonly property real visualSize: Math.min(Math.max(0, Math.max(size, minimumSize) + Math.min(0, visualPosition)),
                                                Math.max(0, 1 - visualPosition))
    readonly property real availableHeight: height - 2 * padding

    objectName: "first-run-scroll-cue"
    implicitWidth: 6 + 2 * padding
    visible: area.interactive && size < 0.999
    Accessible.role: Accessible.ScrollBar

    // A position of the handle's drawing back to the content's.
    function logicalPosition(at) {
        if (minimumSize > size && size !== 1)
            return at / (1 - minimumSize) * (1 - size)
        return at
    }

    function positionAt(y) {
        return logicalPosition((y - padding) / availableHeight)
    }

    function scrollTo(y) {
        const to = Math.max(0, Math.min(positionAt(y) - drag.offset, 1 - size))
        area.contentY = to * area.contentHeight
    }

    Rectangle {
        x: cue.padding
        y: cue.padding + Math.max(0, Math.min(cue.visualPosition, 1 - cue.visualSize)) * cue.availableHeight
        width: cue.width - 2 * cue.padding
        height: cue.visualSize * cue.availableHeight
        radius: width / 2
        color: drag.pressed ? "#353637" : Theme.scheme.outline
        opacity: 0.75
    }

    MouseArea {
        id: drag
        property real offset: 0
        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => {
            offset = cue.positionAt(mouse.y) - cue.position
            const handle = Math.max(cue.size, cue.logicalPosition(cue.minimumSize))
            if (offset < 0 || offset > handle)
                offset = handle / 2
        }
        onPositionChanged: mouse => cue.scrollTo(mouse.y)
        onReleased: mouse => {
            cue.scrollTo(mouse.y)
            offset = 0
        }
    }
}
