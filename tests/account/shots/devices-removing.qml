import QtQuick
import Quolva.Account

// A removal running: the row's button and the disabled back button.
DevicesScreen {
    width: 1000
    height: 900
    devices: DevicesShotState {
        id: shot
        used: 2
        canLeave: false
        rows: shot.demoRows.map(row => Object.assign({}, row, { isRemoving: row.id === 12 }))
    }
}
