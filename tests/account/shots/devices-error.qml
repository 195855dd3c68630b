import QtQuick
import Quolva.Account
import Quolva.Ui

// The devices screen after a first load that failed.
DevicesScreen {
    width: 420
    height: 900
    devices: DevicesShotState {
        hasList: false
        hasError: true
        errorText: Texts.text("deviceCannotLoadList")
    }
}
