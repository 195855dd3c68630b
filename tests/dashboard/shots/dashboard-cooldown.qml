import QtQuick

// The dashboard just after the user switched the connection off: for the short
// cooldown the switch is busy and the headline says "Please wait...".
DashboardShotScene {
    autoConnect: true
    disconnectOnConnected: true
    settleMs: 1500
}
