import QtQuick
import Quolva.Account

// A long list (2,000 devices, every fifth name on two lines), scrolled to its
// middle: only the rows near the view exist.
DevicesScreen {
    id: screen
    width: 800
    height: 600
    devices: DevicesShotState {
        id: shot
        hasLimit: false
        countText: "2000 devices"
        used: 2000
        rows: Array.from({ length: 2000 }, (_, i) => ({
            id: i + 1,
            name: i % 5 === 4 ? "Workstation " + (i + 1) + " of the design studio on the third floor by the window (1.0.0)"
                              : "Device " + (i + 1) + " (1.0.0)",
            platform: 4, platformLabel: "Linux", lastSeenText: "05/03/2025 09:07", lastIp: "198.51.100." + (i % 250),
            hwidHint: "9f86d081884c7d65", shortHwid: "9f86d0...7d65", hasHwid: true, isCurrent: i === 0, isRemoving: false
        }))
    }
    Timer {
        interval: 50
        running: true
        onTriggered: screen.flickable.contentY = screen.flickable.contentHeight / 2
    }
}
