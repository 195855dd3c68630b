import QtQuick
import Quolva.Ui
import Quolva.Update

// The update screen over a dimmed page, in one staged state.
Rectangle {
    id: root
    property int kind: 1
    property var state: ({})
    property var info: ({ versionName: "1.0.1", versionCode: 2, link: "https://example.com/q.deb",
                          sha256: "ab", page: "https://example.com/download" })
    width: 420
    height: 760
    color: Theme.palette.page
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35) }
    AppUpdateScreen {
        id: screen
        anchors.fill: parent
        info: root.info
        Component.onCompleted: screen.model.showState(root.kind, root.state)
    }
}
