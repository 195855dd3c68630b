import QtQuick
import Quolva.Nodes

// The servers screen in node mode with demo servers: results of every kind, one
// row still being measured and one not measured yet; the second row is selected.
ServerListScreen {
    id: screen
    width: 420
    height: 760
    initialIndex: 1
    property int settleMs: 900

    Timer {
        interval: 1
        running: true
        onTriggered: screen.model.showPreview([
            { flag: "JP", name: "Tokyo 1", data: "vless://demo@jp1.example:443" },
            { flag: "JP", name: "Tokyo 2 · Premium", data: "vmess://demo" },
            { flag: "SG", name: "Singapore", data: "trojan://demo@sg.example:443" },
            { flag: "US", name: "Los Angeles", data: "ss://demo@us.example:8388" },
            { flag: "DE", name: "Frankfurt", data: "hysteria2://demo@de.example:443" },
            { flag: "KR", name: "Seoul", data: "wg://demo@kr.example:51820" },
            { flag: "VN", name: "Hà Nội", data: "socks://vn.example:1080" },
            { name: "Unnamed flagless node", data: "tuic://demo@x.example:443" }
        ], { "0": 42, "1": 268, "2": 312, "3": -1, "6": 18, "7": 1 }, [4])
    }
}
