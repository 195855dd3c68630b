import QtQuick
import Quolva.Ui
import Quolva.Account

// Route "/login": e-mail and password, with the links to the password reset and
// the registration, which open as modal pages.
PageBackground {
    id: root
    maxContentWidth: ContentWidths.form
    centredWhenTall: true
    firstFocus: emailField.input
    readonly property var pal: Theme.palette
    readonly property LoginModel form: LoginModel {}

    objectName: "login-screen"

    Column {
        width: parent.width
        spacing: 0

        AuthHeaderLogo {
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Item { width: 1; height: 28 }
        AppText {
            objectName: "login-title"
            width: parent.width
            text: Texts.text("loginWelcome")
            size: 26; weight: 900
            color: root.pal.text
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 6 }
        AppText {
            width: parent.width
            text: Texts.text("loginSubtitle")
            size: 15; weight: 500
            color: root.pal.textSecondary
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 28 }
        AuthTextField {
            id: emailField
            objectName: "login-email"
            width: parent.width
            hint: Texts.text("loginHintEmail")
            keyboardType: "email"
            inputAction: "next"
            errorText: root.form.emailError
            text: root.form.email
            onEdited: text => root.form.email = text
        }
        Item { width: 1; height: 16 }
        AuthTextField {
            id: passwordField
            objectName: "login-password"
            width: parent.width
            hint: Texts.text("loginHintPassword")
            obscure: root.form.passwordObscured
            inputAction: "done"
            errorText: root.form.passwordError
            text: root.form.password
            onEdited: text => root.form.password = text
            onSubmitted: root.form.submit()

            ClickRegion {
                objectName: "login-password-visibility"
                radius: 20
                action: () => root.form.togglePasswordObscured()
                Accessible.name: root.form.passwordObscured ? Texts.text("accessShowPassword") : Texts.text("accessHidePassword")
                AuthIcon {
                    name: root.form.passwordObscured ? "eyeOff" : "eye"
                    size: 22
                    color: root.pal.textSecondary
                }
            }
        }
        Item { width: 1; height: 6 }
        AuthTextButton {
            objectName: "login-forgot-password"
            anchors.right: parent.right
            label: Texts.text("loginForgotPassword")
            tapAction: () => root.form.openPasswordReset()
        }
        Item { width: 1; height: 14 }
        AuthPrimaryButton {
            objectName: "login-submit"
            width: parent.width
            label: Texts.text("loginBtn")
            busy: root.form.loading
            tapAction: () => root.form.submit()
        }
        Item { width: 1; height: 18 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.text("loginNoAccount")
                size: 15; weight: 700
                color: root.pal.textSecondary
            }
            AuthTextButton {
                objectName: "login-register"
                anchors.verticalCenter: parent.verticalCenter
                label: Texts.text("loginRegister")
                tapAction: () => root.form.openRegistration()
            }
        }
    }

    Component.onCompleted: form.prefill()
}
