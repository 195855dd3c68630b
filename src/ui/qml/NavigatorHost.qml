import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui

// The root view's page stack. Navigator calls applyOp and popTop; every page
// slides in from the right over 250 ms, and out to the right when popped.
// The page on top holds the keyboard focus (its `firstFocus` item, when it names
// one), unless a modal page over it has the focus.
StackView {
    id: stack
    objectName: "navigator"
    focus: true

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

    function applyOp(op, url, properties, immediate) {
        const operation = immediate ? StackView.Immediate : StackView.PushTransition
        if (op === 0 || depth === 0)
            return push(url, properties, operation)
        if (op === 1)
            return replace(url, properties, operation)
        return replace(null, url, properties, operation)
    }

    function popTop() {
        if (depth > 1)
            pop()
    }

    Component.onCompleted: {
        Navigator.attachStack(stack)
        Navigator.openInitialRoute()
    }

    pushEnter: Transition {
        XAnimator { from: stack.width; to: 0; duration: 250; easing.type: Easing.OutCubic }
    }
    pushExit: Transition {
        PauseAnimation { duration: 250 }
    }
    replaceEnter: Transition {
        XAnimator { from: stack.width; to: 0; duration: 250; easing.type: Easing.OutCubic }
    }
    replaceExit: Transition {
        PauseAnimation { duration: 250 }
    }
    popEnter: Transition {
        PauseAnimation { duration: 250 }
    }
    popExit: Transition {
        XAnimator { from: 0; to: stack.width; duration: 250; easing.type: Easing.OutCubic }
    }
}
