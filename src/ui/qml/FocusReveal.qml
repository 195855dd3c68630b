import QtQuick

// Scrolls `flickable` so that the item holding the keyboard focus, when it lies
// inside `content`, is in view: Tab onto a control below the fold brings it up.
QtObject {
    id: root
    required property Flickable flickable
    required property Item content
    // Room kept above and below the control (the pages' own padding).
    property real margin: 24

    function reveal() {
        const window = flickable.Window.window
        const item = window ? window.activeFocusItem : null
        if (!item || flickable.contentHeight <= flickable.height)
            return
        let ancestor = item
        while (ancestor && ancestor !== content)
            ancestor = ancestor.parent
        if (!ancestor)
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y - margin
        const bottom = top + item.height + 2 * margin
        const maxY = flickable.contentHeight - flickable.height
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, top)
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(maxY, bottom - flickable.height)
    }

    readonly property Connections watch: Connections {
        target: root.flickable.Window.window
        function onActiveFocusItemChanged() { root.reveal() }
    }
}
