import QtQuick
import Quolva.Account

// The list in the wide row layout (the rows get 880 px and more).
DevicesScreen {
    width: 1000
    height: 900
    devices: DevicesShotState { id: shot; used: 2; rows: shot.demoRows }
}
