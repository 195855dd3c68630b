import QtQuick
import Quolva.Account

// The devices screen while the first list loads: the slots from alive_ip.
DevicesScreen {
    width: 420
    height: 900
    devices: DevicesShotState { hasList: false; loading: true }
}
