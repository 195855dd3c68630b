import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui
import Quolva.Account

// The registration page, opened over the sign-in screen. It closes itself after
// a successful registration and with "Log in now".
PageBackground {
    id: root
    maxContentWidth: ContentWidths.form
    centredWhenTall: true
    firstFocus: emailField.input
    readonly property var pal: Theme.palette
    readonly property RegisterModel form: RegisterModel {}

    objectName: "register-screen"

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
            objectName: "register-title"
            width: parent.width
            text: Texts.text("registerTitle")
            size: 22; weight: 900
            color: root.pal.text
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 4 }
        Row {
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.text("registerHasAccount")
                size: 15; weight: 700
                color: root.pal.textSecondary
            }
            AuthTextButton {
                objectName: "register-login-now"
                anchors.verticalCenter: parent.verticalCenter
                label: Texts.text("registerLoginNow")
                tapAction: () => Navigator.popSafely(root)
            }
        }
        Item { width: 1; height: 18 }
        AuthTextField {
            id: emailField
            objectName: "register-email"
            inputAction: "next"
            nextField: passwordField
            width: parent.width
            hint: Texts.text("registerHintEmail")
            label: "Email"
            keyboardType: "email"
            errorText: root.form.emailError
            text: root.form.email
            onEdited: text => root.form.email = text
        }
        Item { width: 1; height: 14 }
        AuthTextField {
            id: passwordField
            objectName: "register-password"
            inputAction: "next"
            nextField: confirmField
            width: parent.width
            hint: Texts.text("registerHintPassword")
            label: Texts.text("registerLabelPassword")
            obscure: root.form.passwordObscured
            errorText: root.form.passwordError
            text: root.form.password
            onEdited: text => root.form.password = text
            ClickRegion {
                objectName: "register-password-visibility"
                radius: 20
                action: () => root.form.passwordObscured = !root.form.passwordObscured
                Accessible.name: root.form.passwordObscured ? Texts.text("accessShowPassword") : Texts.text("accessHidePassword")
                AuthIcon { name: root.form.passwordObscured ? "eyeOff" : "eye"; size: 22; color: root.pal.textSecondary }
            }
        }
        Item { width: 1; height: 14 }
        AuthTextField {
            id: confirmField
            objectName: "register-confirm"
            inputAction: "next"
            nextField: inviteField
            width: parent.width
            hint: Texts.text("registerHintConfirmPassword")
            label: Texts.text("registerLabelConfirmPassword")
            obscure: root.form.confirmObscured
            errorText: root.form.confirmError
            text: root.form.confirmation
            onEdited: text => root.form.confirmation = text
            ClickRegion {
                objectName: "register-confirm-visibility"
                radius: 20
                action: () => root.form.confirmObscured = !root.form.confirmObscured
                Accessible.name: root.form.confirmObscured ? Texts.text("accessShowPassword") : Texts.text("accessHidePassword")
                AuthIcon { name: root.form.confirmObscured ? "eyeOff" : "eye"; size: 22; color: root.pal.textSecondary }
            }
        }
        Item { width: 1; height: 14 }
        AuthTextField {
            id: inviteField
            objectName: "register-invite"
            // Enter moves on to the controls below; the form is sent only by its button.
            inputAction: "next"
            width: parent.width
            hint: Texts.text("registerHintInviteCode")
            label: Texts.text("registerLabelInviteCode")
            text: root.form.inviteCode
            onEdited: text => root.form.inviteCode = text
        }
        Item { width: 1; height: 14 }

        // The captcha area: loading, failed (retry), captcha on (browser), or nothing.
        Item {
            objectName: "register-captcha-area"
            width: parent.width
            height: root.form.configLoading ? 28
                    : root.form.configError !== "" ? retry.height
                    : root.form.captchaEnabled ? notice.implicitHeight : 0
            Spinner {
                objectName: "register-captcha-loading"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.form.configLoading
                width: 24
                height: 24
                strokeWidth: 2
                color: root.pal.accent
            }
            AuthOutlinedButton {
                id: retry
                objectName: "register-retry-captcha"
                visible: !root.form.configLoading && root.form.configError !== ""
                width: parent.width
                buttonHeight: 48
                icon: "refresh"
                label: Texts.text("registerRetryCaptcha")
                tapAction: () => root.form.loadCaptchaConfig()
            }
            RegisterInBrowserNotice {
                id: notice
                objectName: "register-browser-notice"
                visible: !root.form.configLoading && root.form.configError === "" && root.form.captchaEnabled
                width: parent.width
                pressAction: () => root.form.openWebRegister()
            }
        }
        Item { width: 1; height: root.form.configLoading || root.form.configError !== "" || root.form.captchaEnabled ? 14 : 0 }

        Row {
            width: parent.width
            spacing: 2
            CheckBox {
                id: terms
                objectName: "register-terms"
                anchors.verticalCenter: parent.verticalCenter
                checked: root.form.termsAccepted
                onToggled: root.form.termsAccepted = checked
                width: 34
                height: 34
                padding: 6
                Accessible.name: Texts.text("registerAgreePrefix") + Texts.text("registerAgreeTerms")
                indicator: Rectangle {
                    x: terms.leftPadding
                    y: (terms.height - height) / 2
                    implicitWidth: 22
                    implicitHeight: 22
                    radius: 6
                    color: terms.checked ? "#D41835" : "transparent"
                    border.width: terms.checked ? 0 : 2
                    border.color: terms.visualFocus ? root.pal.accent : root.pal.hint
                    AuthIcon {
                        anchors.centerIn: parent
                        visible: terms.checked
                        name: "check"
                        size: 16
                        strokeWidth: 3
                        color: "white"
                    }
                }
                contentItem: Item {}
            }
            // On a narrow window the link goes on to a second line.
            Flow {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - terms.width - parent.spacing
                AppText {
                    width: Math.min(implicitWidth, parent.width)
                    height: Math.max(implicitHeight, termsLink.height)
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    text: Texts.text("registerAgreePrefix")
                    size: 14; weight: 500
                    color: root.pal.textSecondary
                }
                AuthTextButton {
                    id: termsLink
                    objectName: "register-terms-link"
                    label: Texts.text("registerAgreeTerms")
                }
            }
        }
        Item { width: 1; height: 16 }
        AuthPrimaryButton {
            objectName: "register-submit"
            width: parent.width
            label: Texts.text("registerBtn")
            busy: root.form.loading
            tapAction: () => root.form.submit()
        }
    }

    Component.onCompleted: form.loadCaptchaConfig()
}
