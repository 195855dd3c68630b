import QtQuick
import Quolva.Ui
import Quolva.Account

// The password reset page, opened over the sign-in screen: a code by e-mail, then
// the new password twice. It closes itself after a successful reset and with
// "Back to Login".
PageBackground {
    id: root
    maxContentWidth: ContentWidths.form
    centredWhenTall: true
    firstFocus: emailField.input
    readonly property var pal: Theme.palette
    readonly property ForgotPasswordModel form: ForgotPasswordModel {}

    objectName: "forgot-screen"

    // The page is opaque to taps: the modal barrier below it closes the page.
    MouseArea {
        parent: root
        anchors.fill: parent
        z: -1
    }

    Connections {
        target: root.form
        function onFinished() { Navigator.popSafely(root) }
    }

    Column {
        width: parent.width
        spacing: 0

        AppText {
            objectName: "forgot-title"
            width: parent.width
            text: Texts.text("forgotTitle")
            size: 22; weight: 900
            color: root.pal.text
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 4 }
        AuthTextButton {
            objectName: "forgot-back-to-login"
            label: Texts.text("loginBackToLogin")
            tapAction: () => Navigator.popSafely(root)
        }
        Item { width: 1; height: 18 }
        AuthTextField {
            id: emailField
            objectName: "forgot-email"
            inputAction: "next"
            nextField: codeField
            width: parent.width
            hint: Texts.text("forgotHintEmail")
            label: Texts.text("forgotLabelEmail")
            keyboardType: "email"
            errorText: root.form.emailError
            text: root.form.email
            onEdited: text => root.form.email = text
        }
        Item { width: 1; height: 14 }
        AuthTextField {
            id: codeField
            objectName: "forgot-code"
            inputAction: "next"
            nextField: passwordField
            width: parent.width
            hint: Texts.text("forgotHintCode")
            label: Texts.text("forgotLabelCode")
            keyboardType: "number"
            errorText: root.form.codeError
            text: root.form.code
            onEdited: text => root.form.code = text
            AuthSecondaryButton {
                objectName: "forgot-send"
                label: root.form.sendLabel
                active: root.form.sendEnabled
                tapAction: () => root.form.sendCode()
            }
        }
        Item { width: 1; height: 14 }
        AuthTextField {
            id: passwordField
            objectName: "forgot-password"
            inputAction: "next"
            nextField: confirmField
            width: parent.width
            hint: Texts.text("forgotHintNewPassword")
            label: Texts.text("forgotLabelNewPassword")
            obscure: root.form.passwordObscured
            errorText: root.form.passwordError
            text: root.form.password
            onEdited: text => root.form.password = text
            ClickRegion {
                objectName: "forgot-password-visibility"
                radius: 20
                action: () => root.form.passwordObscured = !root.form.passwordObscured
                Accessible.name: root.form.passwordObscured ? Texts.text("accessShowPassword") : Texts.text("accessHidePassword")
                AuthIcon { name: root.form.passwordObscured ? "eyeOff" : "eye"; size: 22; color: root.pal.textSecondary }
            }
        }
        Item { width: 1; height: 14 }
        AuthTextField {
            id: confirmField
            objectName: "forgot-confirm"
            // Enter here leads to the button; the form is sent only by the button itself.
            inputAction: "done"
            onSubmitted: confirmButton.forceActiveFocus()
            width: parent.width
            hint: Texts.text("forgotHintConfirmPassword")
            label: Texts.text("forgotLabelConfirmPassword")
            obscure: root.form.confirmObscured
            errorText: root.form.confirmError
            text: root.form.confirmation
            onEdited: text => root.form.confirmation = text
            ClickRegion {
                objectName: "forgot-confirm-visibility"
                radius: 20
                action: () => root.form.confirmObscured = !root.form.confirmObscured
                Accessible.name: root.form.confirmObscured ? Texts.text("accessShowPassword") : Texts.text("accessHidePassword")
                AuthIcon { name: root.form.confirmObscured ? "eyeOff" : "eye"; size: 22; color: root.pal.textSecondary }
            }
        }
        Item { width: 1; height: 22 }
        AuthPrimaryButton {
            id: confirmButton
            objectName: "forgot-submit"
            width: parent.width
            label: Texts.text("forgotConfirm")
            busy: root.form.loading
            tapAction: () => root.form.submit()
        }
    }
}
