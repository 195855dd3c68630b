import QtQuick
import Quolva.Account

// The sign-in screen with an e-mail and a password typed.
LoginScreen {
    id: screen
    width: 420
    height: 760
    Timer {
        interval: 0
        running: true
        onTriggered: {
            screen.form.email = "user@example.com"
            screen.form.password = "password123"
        }
    }
}
