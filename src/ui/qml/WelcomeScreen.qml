pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// The last first-run screen: both buttons end onboarding and open the sign-in screen.
FirstRunLayout {
    id: root
    readonly property var pal: Theme.palette

    objectName: "welcome-screen"
    // "Log in", the screen's main action, takes the keyboard focus.
    property Item firstFocus: loginButton

    BrandLogo {
        anchors.horizontalCenter: parent.horizontalCenter
        kind: "stacked"; logoWidth: 190
    }
    Item { width: 1; height: 8 }
    AppText {
        objectName: "welcome-slogan"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Texts.text("welcomeSlogan")
        weight: 500; size: 15
        color: root.pal.textSecondary
        wrapMode: Text.WordWrap
    }
    Item { width: 1; height: 26 }
    Repeater {
        model: ["welcomeBullet1", "welcomeBullet2", "welcomeBullet3"]
        Column {
            id: point
            required property string modelData
            width: parent.width
            RowLayout {
                width: parent.width
                spacing: 12
                Icon { name: "checkCircle"; size: 22; color: "#12A15E" }
                AppText {
                    Layout.fillWidth: true
                    text: Texts.text(point.modelData)
                    weight: 700; size: 15
                    color: root.pal.text
                    wrapMode: Text.WordWrap
                }
            }
            Item { width: 1; height: 12 }
        }
    }

    footer: [
        BrandButton {
            id: loginButton
            objectName: "welcome-login"
            width: parent.width
            text: Texts.text("welcomeLogin")
            action: () => FirstRun.markOnboardedAndGoToLogin()
        },
        Item { width: 1; height: 12 },
        BrandButton {
            objectName: "welcome-create-account"
            width: parent.width
            outlined: true
            text: Texts.text("welcomeCreateAccount")
            action: () => FirstRun.markOnboardedAndGoToLogin()
        },
        Item { width: 1; height: 10 },
        AppText {
            objectName: "welcome-terms"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Texts.text("welcomeTerms")
            weight: 500; size: 11
            color: root.pal.textSecondary
            wrapMode: Text.WordWrap
        }
    ]
}
