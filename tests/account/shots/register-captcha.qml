import QtQuick
import Quolva.Account

// The registration page when the backend asks for a captcha: the browser notice.
RegisterScreen {
    id: screen
    width: 420
    height: 900
    Timer {
        interval: 0
        running: true
        onTriggered: screen.form.applyCaptchaConfig(true, "site-key")
    }
}
