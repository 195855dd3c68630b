import QtQuick
import Quolva.Ui

// Route "/": the loading page while the app decides where to go (after the first
// frame and 500 ms).
LoadingPage {
    id: root
    objectName: "start-screen"
    Component.onCompleted: FirstRun.scheduleStartDecision(root)
}
