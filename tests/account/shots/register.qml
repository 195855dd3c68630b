import QtQuick
import Quolva.Account

// The registration page with the captcha off, half filled in, after REGISTER.
RegisterScreen {
    id: screen
    width: 420
    height: 900
    Timer {
        interval: 0
        running: true
        onTriggered: {
            screen.form.applyCaptchaConfig(false)
            screen.form.email = "new@example.com"
            screen.form.password = "newpass1"
            screen.form.termsAccepted = true
            screen.form.submit()
        }
    }
}
