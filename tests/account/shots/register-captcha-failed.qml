import QtQuick
import Quolva.Account
import Quolva.Shots

// The registration page after the captcha check failed (the backend hung up):
// the retry button (the error toast shows over the app, not in the page).
RegisterScreen {
    width: 420
    height: 900
    property int settleMs: 1200
    property ShotBackend backend: ShotBackend { mode: "hangUp" }
}
