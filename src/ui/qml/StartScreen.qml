import QtQuick
import Quolva.Ui

// Route "/": the loading page while the app decides where to go (after the first
// frame and 500 ms).
LoadingPage {
    id: root
    objectName: "start-screen"
    // The first page lies on the window's own page colour. Without a fill of its own
    // the first frame needs one shader program less, and compiling one is a large part
    // of that frame on a software GL driver.
    color: "transparent"
    Component.onCompleted: FirstRun.scheduleStartDecision(root)
}
