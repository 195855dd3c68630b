import QtQuick
import Quolva.Ui

// The root view's page stack. Navigator calls applyOp and popTop and reads
// `depth` and `busy`. Every page (but one opened at once, like the first route's)
// slides in from the right over 250 ms, and out to the right when popped; while a
// page moves, presses do not reach the pages (the press whose handler started the
// move still gets its release). A page that a push covers is hidden once the new
// page is in place; a replaced or popped page is destroyed once it has moved (the
// pages under the top at once, when the whole stack is replaced). Pages take the
// stack's size.
// The page on top holds the keyboard focus (its `firstFocus` item, when it names
// one), unless a modal page over it has the focus.
FocusScope {
    id: stack
    objectName: "navigator"
    focus: true

    // From the bottom up; a page leaves the list as soon as it is replaced or popped.
    property var pages: []
    readonly property int depth: pages.length
    readonly property Item currentItem: pages.length > 0 ? pages[pages.length - 1] : null
    readonly property bool busy: slide.running

    // What the running move leaves behind: the page it covers and the pages it removes.
    property Item covered: null
    property var leaving: []

    // A page's own choice of the control that takes the focus when it opens.
    function firstFocusOf(page) {
        return page.firstFocus === undefined ? null : page.firstFocus
    }

    function focusCurrentPage() {
        const page = currentItem
        if (!page)
            return
        const first = firstFocusOf(page)
        const window = stack.Window.window
        const focused = window ? window.activeFocusItem : null
        let inStack = focused
        while (inStack && inStack !== stack)
            inStack = inStack.parent
        if (focused && !inStack && focused !== window.contentItem)
            return // a modal page holds the focus
        if (first)
            first.forceActiveFocus()
        else
            page.forceActiveFocus()
    }

    // Once the new page is in its place in the window.
    onCurrentItemChanged: focusTimer.restart()
    Timer {
        id: focusTimer
        interval: 0
        onTriggered: stack.focusCurrentPage()
    }

    function createPage(url, properties) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn("NavigatorHost:", component.errorString())
            return null
        }
        const page = component.createObject(stack, properties)
        if (!page)
            return null
        page.width = Qt.binding(() => stack.width)
        page.height = Qt.binding(() => stack.height)
        return page
    }

    function remove(page) {
        page.parent = null
        page.destroy()
    }

    // Ends the running move at once, as if it had run to its end.
    function finishMove() {
        if (slide.running)
            slide.stop()
        settle()
    }

    function settle() {
        if (slide.target)
            slide.target.x = slide.to
        slide.target = null
        if (covered)
            covered.visible = false
        covered = null
        const gone = leaving
        leaving = []
        for (const page of gone)
            remove(page)
    }

    function move(page, from, to) {
        slide.target = page
        slide.from = from
        slide.to = to
        page.x = from
        slide.start()
    }

    // op: 0 push, 1 replace the top page, 2 replace the whole stack.
    function applyOp(op, url, properties, immediate) {
        finishMove()
        const page = createPage(url, properties)
        if (!page)
            return null
        const below = currentItem
        if (op === 0 || !below) {
            pages = pages.concat([page])
            covered = below
        } else if (op === 1) {
            pages = pages.slice(0, -1).concat([page])
            leaving = [below]
        } else {
            for (const under of pages.slice(0, -1))
                remove(under)
            pages = [page]
            leaving = [below]
        }
        if (immediate)
            settle()
        else
            move(page, stack.width, 0)
        return page
    }

    function popTop() {
        if (depth <= 1)
            return
        finishMove()
        const top = currentItem
        pages = pages.slice(0, -1)
        currentItem.visible = true
        leaving = [top]
        move(top, 0, stack.width)
    }

    // On this thread, not the render thread's: an animator started with the page it
    // moves (not yet in the scene) ended within a frame or two in a threaded window.
    NumberAnimation {
        id: slide
        property: "x"
        duration: 250
        easing.type: Easing.OutCubic
        onRunningChanged: if (!running) stack.settle()
    }

    // Above the pages while one moves: takes the presses, wheel turns included, and
    // the hover, so that a control moving in under a resting pointer is not hovered.
    MouseArea {
        anchors.fill: parent
        z: 1
        enabled: stack.busy
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Component.onCompleted: {
        Navigator.attachStack(stack)
        Navigator.openInitialRoute()
    }
}
