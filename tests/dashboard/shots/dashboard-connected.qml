import QtQuick

// The dashboard a few seconds into a connection: time, traffic and the new IP
// still being checked.
DashboardShotScene {
    autoConnect: true
    settleMs: 3300
}
