import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui

// The root view's page stack. Navigator calls applyOp and popTop; every page
// slides in from the right over 250 ms, and out to the right when popped.
StackView {
    id: stack
    objectName: "navigator"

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
