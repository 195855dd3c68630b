import QtQuick
import Quolva.Ui

// Shown when the backend asks for a captcha: the notice and the button that opens
// the web client's registration page.
Column {
    id: root
    property var pressAction: null

    spacing: 12

    AppText {
        objectName: "registration-browser-notice"
        width: root.width
        text: Texts.text("registerPlatformNotSupported")
        color: Theme.palette.accent
        size: 14; weight: 600; lineHeightFactor: 1.4
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    AuthOutlinedButton {
        objectName: "registration-browser-fallback-button"
        width: root.width
        icon: "openInNew"
        label: Texts.text("captchaRegisterBrowser")
        tapAction: root.pressAction
    }
}
