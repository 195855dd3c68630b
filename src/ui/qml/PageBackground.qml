import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui

// The page layout of most screens: the page colour, the child padded by 24 with
// a minimum height of the visible height less 18; scrollable pages scroll with 18
// of space above, others sit in a box exactly that high. With `maxContentWidth`
// the child is a column no wider than that, centred in a wide window (the
// widths of ContentWidths). `firstFocus` takes the keyboard focus when the page
// opens; a focused control below the fold scrolls into view, and so do Page
// Up and Page Down. With `centredWhenTall` (the short forms) the child moves
// down by what the window is taller than the screens' design height, until it is
// centred; in a window of that height or less it stays at the top.
Rectangle {
    id: root
    property bool scrollable: true
    property bool wrapper: false
    property real maxContentWidth: 0 // 0: the full width
    property bool centredWhenTall: false
    property Item firstFocus: null
    default property alias content: holder.data
    readonly property real availableHeight: height
    readonly property real minContentHeight: Math.max(0, availableHeight - 18)
    // The page's scroller, for content that makes only what is near its view.
    readonly property Flickable flickable: flick

    color: Theme.palette.page

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: root.scrollable ? 18 : 0
        contentWidth: width
        contentHeight: padded.height
        interactive: root.scrollable && contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollCue { visible: flick.interactive }

        Item {
            id: padded
            width: flick.width
            height: root.scrollable ? Math.max(root.minContentHeight, holder.implicitHeight + 48) : root.minContentHeight
            Item {
                id: holder
                objectName: "page-column"
                readonly property real fullWidth: parent.width - 48
                readonly property real tallDrop: root.centredWhenTall
                    ? Math.max(0, Math.min(root.height - ContentWidths.designHeight,
                                           (parent.height - 48 - implicitHeight) / 2))
                    : 0
                width: ContentWidths.fit(fullWidth, root.maxContentWidth)
                height: parent.height - 48 - tallDrop
                x: (parent.width - width) / 2
                y: 24 + tallDrop
                implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
            }
        }
    }
    FocusReveal {
        flickable: flick
        content: holder
    }

    // Page Up and Page Down scroll a page that is taller than the window.
    Keys.onPressed: event => {
        if (!flick.interactive || (event.key !== Qt.Key_PageDown && event.key !== Qt.Key_PageUp))
            return
        const step = (event.key === Qt.Key_PageDown ? 1 : -1) * flick.height * 0.9
        flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, flick.contentY + step))
        event.accepted = true
    }
}
