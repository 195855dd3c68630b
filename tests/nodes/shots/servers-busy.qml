import QtQuick
import Quolva.Nodes
import Quolva.Shots

// The servers screen while its refresh runs (the subscription's server never
// answers): the hourglass in place of the refresh button, every row measuring.
ServerListScreen {
    id: screen
    width: 420
    height: 760
    property int settleMs: 900
    property ShotBackend backend: ShotBackend {}

    Timer {
        interval: 1
        running: true
        onTriggered: {
            ShotStore.setText("SUBSCRIBE_INFO", JSON.stringify({
                subscribe_url: screen.backend.url + "/api/v1/client/subscribe?token=shot"
            }))
            screen.model.showPreview([
                { flag: "JP", name: "Tokyo 1", data: "vless://demo@jp1.example:443" },
                { flag: "SG", name: "Singapore", data: "trojan://demo@sg.example:443" },
                { flag: "US", name: "Los Angeles", data: "ss://demo@us.example:8388" },
                { flag: "DE", name: "Frankfurt", data: "hysteria2://demo@de.example:443" },
                { flag: "VN", name: "Hà Nội", data: "socks://vn.example:1080" }
            ], {}, [0, 1, 2, 3, 4])
            screen.model.refresh()
        }
    }
}
