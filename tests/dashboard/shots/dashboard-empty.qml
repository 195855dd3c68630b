import QtQuick
import Quolva.Dashboard

// The dashboard as a first start shows it with nothing stored: no plan, no server.
DashboardScreen {
    width: 420
    height: 760
    property int settleMs: 900
}
