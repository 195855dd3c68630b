import QtQuick

// The dashboard right after the automatic connect began: the configuration is
// still being built, the switch is busy and the headline says "Connecting...".
DashboardShotScene {
    autoConnect: true
    buildDelayMs: 3600000
}
