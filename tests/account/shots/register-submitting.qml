import QtQuick
import Quolva.Account
import Quolva.Shots

// The registration page filled in, after REGISTER, while the backend has not
// answered: the button is busy.
RegisterScreen {
    id: screen
    width: 420
    height: 900
    property ShotBackend backend: ShotBackend {}
    Timer {
        interval: 0
        running: true
        onTriggered: {
            screen.form.applyCaptchaConfig(false)
            screen.form.email = "new@example.com"
            screen.form.password = "newpass1"
            screen.form.confirmation = "newpass1"
            screen.form.termsAccepted = true
            screen.form.submit()
        }
    }
}
