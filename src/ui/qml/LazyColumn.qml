pragma ComponentBehavior: Bound
import QtQuick

// A column of rows that scrolls with its page like any other content, but makes
// only the rows within `margin` of the page's view: every other entry is a gap as
// high as its row was when last made at this width, or as the row made last when
// it never was. When gaps above the view turn into rows of another height, the
// page moves by the difference, so what the user sees stays in place.
// `delegate` gets the properties `modelData` and `index` when it is made.
Column {
    id: root
    required property Flickable flickable
    property var model: []
    property Component delegate: null
    // How far above and below the view rows are made: the rows a page step
    // brings in mostly exist already.
    property real margin: flickable.height / 2
    // A gap's height before any row has been made at this width.
    property real rowHeightHint: 100
    readonly property int count: gaps.count

    // The column's own bookkeeping. The entries whose rows are made:
    property int first: 0
    property int last: -1

    property real estimate: rowHeightHint
    property real estimateWidth: -1
    // The row at the top of the view and where it stood then, in this column.
    property int anchorIndex: -1
    property real anchorY: 0

    function entry(index) {
        return gaps.itemAt(index)
    }

    // The last entry that starts at or above y.
    function indexAt(y) {
        let low = 0
        let high = gaps.count - 1
        while (low < high) {
            const middle = Math.ceil((low + high) / 2)
            const item = gaps.itemAt(middle)
            if (item && item.y <= y)
                low = middle
            else
                high = middle - 1
        }
        return low
    }

    function viewTop() {
        return flickable.contentY - mapToItem(flickable.contentItem, 0, 0).y
    }

    // Narrows before it widens: a window that jumps never spans both places, which
    // would make every row between them.
    function setWindow(from, to) {
        if (from > first)
            first = from
        if (to < last)
            last = to
        first = from
        last = to
    }

    function updateWindow() {
        const count = gaps.count
        if (width <= 0)
            return
        if (count === 0) {
            first = 0
            last = -1
            anchorIndex = -1
            return
        }
        const top = viewTop()
        // New entries all stand at 0 until the column has placed them. The rows of
        // a new model are made at once in the window of the last one; the very
        // first window is guessed from the estimate.
        if (count > 1 && entry(count - 1).y === 0) {
            if (last < 0) {
                const step = Math.max(1, estimate)
                setWindow(Math.max(0, Math.min(count - 1, Math.floor((top - margin) / step))),
                          Math.max(0, Math.min(count - 1, Math.ceil((top + flickable.height + margin) / step))))
            }
            return
        }
        setWindow(indexAt(top - margin), indexAt(top + flickable.height + margin))
        anchorIndex = indexAt(top)
        anchorY = entry(anchorIndex).y
    }

    // Keeps the row at the top of the view where it was once the entries above it
    // changed height.
    function keepAnchor() {
        const item = anchorIndex >= 0 && anchorIndex < gaps.count ? entry(anchorIndex) : null
        if (!item || Math.abs(item.y - anchorY) < 0.5 || viewTop() <= 0)
            return
        const maxY = Math.max(0, flickable.contentHeight - flickable.height)
        flickable.contentY = Math.max(0, Math.min(maxY, flickable.contentY + item.y - anchorY))
    }

    // A made row's height stands for those never made at this width.
    function learn(height, width) {
        if (estimateWidth !== width) {
            estimate = height
            estimateWidth = width
        }
    }

    onPositioningComplete: {
        keepAnchor()
        updateWindow()
    }
    onWidthChanged: {
        estimateWidth = -1
        updateWindow()
    }

    Connections {
        target: root.flickable
        function onContentYChanged() { root.updateWindow() }
        function onHeightChanged() { root.updateWindow() }
        function onContentHeightChanged() { root.updateWindow() }
    }

    Repeater {
        id: gaps
        model: root.model
        onCountChanged: root.updateWindow()
        delegate: Item {
            id: gap
            required property var modelData
            required property int index
            property Item row: null
            property real measured: 0
            property real measuredWidth: -1
            readonly property bool wanted: index >= root.first && index <= root.last

            width: root.width
            height: row ? row.implicitHeight : (measuredWidth === width ? measured : root.estimate)

            function make() {
                if (row || !root.delegate)
                    return
                row = root.delegate.createObject(gap, {
                    modelData: gap.modelData,
                    index: gap.index,
                    width: gap.width
                })
            }
            function drop() {
                if (!row)
                    return
                const gone = row
                measured = gone.implicitHeight
                measuredWidth = width
                row = null
                gone.visible = false
                gone.parent = null
                gone.destroy()
            }

            onWantedChanged: wanted ? make() : drop()
            onWidthChanged: if (row) row.width = width
            onModelDataChanged: if (row) row.modelData = modelData
            onHeightChanged: {
                if (!row)
                    return
                measured = height
                measuredWidth = width
                root.learn(height, width)
            }
            Component.onCompleted: if (wanted) make()
        }
    }
}
