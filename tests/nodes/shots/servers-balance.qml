import QtQuick
import Quolva.Nodes

// The servers screen in load-balancing mode: the three profiles, for twelve servers.
ServerListScreen {
    id: screen
    width: 420
    height: 760
    balanceMode: true
    property int settleMs: 900

    Timer {
        interval: 1
        running: true
        onTriggered: screen.model.showPreview([], {}, [], 12)
    }
}
