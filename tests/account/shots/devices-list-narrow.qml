import QtQuick
import Quolva.Account

// The list in the narrow row layout, every slot used.
DevicesScreen {
    width: 420
    height: 1500
    devices: DevicesShotState { id: shot; used: 3; rows: shot.demoRows }
}
