import QtQuick
import Quolva.Ui
import Quolva.Account
import Quolva.Shots

// The registration page after the captcha check failed (the backend hung up):
// the retry button, and the error toast as it shows over the app.
Item {
    width: 420
    height: 900
    property int settleMs: 1200
    ShotBackend { mode: "hangUp" }
    RegisterScreen { anchors.fill: parent }
    ToastOverlay {}
}
