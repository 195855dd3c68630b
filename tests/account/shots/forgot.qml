import QtQuick
import Quolva.Account

// The password reset page while Send counts down, with a code and a new password typed.
ForgotPasswordScreen {
    id: screen
    width: 420
    height: 760
    property int settleMs: 900
    Timer {
        interval: 0
        running: true
        onTriggered: {
            screen.form.email = "user@example.com"
            screen.form.code = "246810"
            screen.form.password = "fresh12"
            screen.form.confirmation = "fresh13"
            screen.form.startResendCountdown()
            screen.form.submit()
        }
    }
}
