import QtQuick
import Quolva.Account
import Quolva.Ui

// The devices screen of an account without devices, on an unlimited plan.
DevicesScreen {
    width: 420
    height: 900
    devices: DevicesShotState { used: 0; hasLimit: false; countText: Texts.text("deviceCountLabel", [0]) }
}
