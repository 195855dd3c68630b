import QtQuick
import Quolva.Account

// The sign-in screen after LOG IN with a password that is too short.
LoginScreen {
    id: screen
    width: 420
    height: 760
    Timer {
        interval: 0
        running: true
        onTriggered: {
            screen.form.email = "user@example.com"
            screen.form.password = "1234"
            screen.form.submit()
        }
    }
}
