import QtQuick
import Quolva.Ui

// A stand-in for DevicesState with fixed rows, for the screenshots.
QtObject {
    property var rows: []
    property bool hasList: true
    property string errorText: ""
    property bool hasError: false
    property bool loading: false
    property bool canLeave: true
    property bool hwidResolved: true
    property bool hasLimit: true
    property int limit: 3
    property int used: 2
    property bool full: used >= limit
    property string countText: used + " / " + limit
    property real usedShare: Math.min(1, used / limit)
    property int registered: hasList ? rows.length : -1

    function start() {}
    function refresh() {}
    function requestRemove(id) {}
    function copyHardwareId(id) {}

    // Three devices of the account: this machine, a laptop and a phone.
    readonly property var demoRows: [
        { id: 11, name: "Debian GNU/Linux 12 (bookworm) (1.0.0)", platform: 4, platformLabel: "Linux",
          lastSeenText: Texts.text("deviceJustNow"), lastIp: "127.0.0.1", hwidHint: "5d4140...2a76", shortHwid: "5d4140...2a76",
          hasHwid: true, isCurrent: true, isRemoving: false },
        { id: 12, name: "Work Laptop (1.0.0)", platform: 3, platformLabel: "Windows",
          lastSeenText: Texts.text("deviceDaysAgo", [2]), lastIp: "198.51.100.20", hwidHint: "9f86d081884c7d65",
          shortHwid: "9f86d0...7d65", hasHwid: true, isCurrent: false, isRemoving: false },
        { id: 13, name: "Pixel 8", platform: 0, platformLabel: "Android 14",
          lastSeenText: "05/03/2025 09:07", lastIp: "--", hwidHint: "", shortHwid: "--",
          hasHwid: false, isCurrent: false, isRemoving: false }
    ]
}
