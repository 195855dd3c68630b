import QtQuick
import Quolva.Dashboard
import Quolva.Shots

// The real dashboard of a signed-in account with five servers (the second one
// chosen) in pure proxy mode, over the shots' stand-ins for its outside calls:
// no core and no network, a backend that never answers the IP check. `info` is
// the stored subscription info (a plan with 30 days and 100 GiB, 11 MiB used).
Item {
    id: scene
    width: 420
    height: 760
    property int settleMs: 900
    // The stored automatic connect: the dashboard connects by itself at start.
    property bool autoConnect: false
    // Switch the connection off once it is up (the cooldown that follows).
    property bool disconnectOnConnected: false
    property alias buildDelayMs: services.buildDelayMs
    property var info: ({
        plan: { id: 15, name: "Premium" },
        user_id: 4711,
        expired_at: Math.floor(Date.now() / 1000) + 30 * 86400,
        u: 1048576,
        d: 10485760,
        transfer_enable: 107374182400,
        subscribe_url: backend.url + "/api/v1/client/subscribe?token=shot"
    })
    readonly property DashboardScreen screen: loader.item

    ShotBackend { id: backend }
    DashboardShotServices {
        id: services
        traffic: "1288490188,48318382"
    }

    Component.onCompleted: {
        ShotStore.setBool("isLoginWeb", true)
        ShotStore.setBool("IS_AUTO_CONNECT", scene.autoConnect)
        ShotStore.setText("CONNECTION_TYPE", "proxy")
        ShotStore.setText("SUBSCRIBE_INFO", JSON.stringify(scene.info))
        ShotStore.setServers([
            { flag: "JP", name: "Tokyo 1", data: "vmess://shot-jp1" },
            { flag: "SG", name: "Singapore", data: "trojan://shot@sg.example:443" },
            { flag: "US", name: "Los Angeles", data: "ss://shot@us.example:8388" },
            { flag: "DE", name: "Frankfurt", data: "vless://shot@de.example:443" },
            { flag: "VN", name: "Hà Nội", data: "vmess://shot-vn" }
        ])
        ShotStore.setInt("DATA_INDEX", 1)
        loader.active = true
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: Component { DashboardScreen {} }
    }

    // The switch-off, a moment after the connection came up (as a user's tap).
    Connections {
        target: scene.screen ? scene.screen.dashboard : null
        function onStatusChanged() {
            if (scene.disconnectOnConnected && target.connected && !switchOff.running)
                switchOff.start()
        }
    }
    Timer {
        id: switchOff
        interval: 300
        onTriggered: {
            scene.disconnectOnConnected = false
            scene.screen.dashboard.pressSwitch(false)
        }
    }
}
