import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui

// Route "/web-view": a web address under a two-line title bar. The page's program
// (WebPageContent) runs only while this page exists. A navigation for which onExitedUrl answers
// true is not followed: callbackExitUrl runs and the page closes. When the program fails, the
// area shows the error text and a Close button.
Rectangle {
    id: root
    property string url: ""
    property string titleName: ""
    property string subtitleName: ""
    property bool clearCacheAndStorage: false
    property var onExitedUrl: null
    property var callbackExitUrl: null
    readonly property bool loading: web.loading
    readonly property var pal: Theme.palette

    objectName: "webview-screen"
    color: pal.page

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: root.pal.page
        z: 1
        ClickRegion {
            objectName: "webview-back"
            Accessible.name: Texts.text("accessBack")
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            width: 44; height: 44
            radius: 16
            action: () => Navigator.popSafely(root)
            Item { Icon { anchors.centerIn: parent; name: "arrowBack"; size: 24; color: root.pal.text } }
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - 112
            spacing: 1
            AppText {
                objectName: "webview-title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.titleName
                size: Theme.textTheme.titleMedium.size
                weight: Theme.textTheme.titleMedium.weight
                color: root.pal.text
                elide: Text.ElideRight
            }
            AppText {
                objectName: "webview-subtitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.subtitleName
                size: Theme.textTheme.bodySmall.size
                lineHeightFactor: 1.2
                color: root.pal.textSecondary
                elide: Text.ElideRight
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            height: 2
            color: "#D41835"
            width: root.loading ? parent.width * (web.progress / 100) : 0
            visible: root.loading
        }
    }

    WebPageContent {
        id: web
        objectName: "webview-content"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        url: root.url
        clearCacheAndStorage: root.clearCacheAndStorage
        asksExits: typeof root.onExitedUrl === "function"
        styleScript: WebPage.styleScript
        onNavigationAsked: url => {
            const exit = typeof root.onExitedUrl === "function" && root.onExitedUrl(url) === true
            web.answerExit(exit)
            if (!exit)
                return
            if (typeof root.callbackExitUrl === "function")
                root.callbackExitUrl()
            Navigator.popSafely(root)
        }
    }

    // The page's program could not start or has ended: its area would stay empty.
    Column {
        objectName: "webview-failure"
        visible: web.failed
        anchors.centerIn: web
        width: Math.min(web.width - 48, 360)
        spacing: 20
        AppText {
            objectName: "webview-error"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.text("errUnknown")
            size: 15; weight: 500; lineHeightFactor: 1.5
            color: root.pal.textSecondary
        }
        BrandButton {
            objectName: "webview-close"
            width: parent.width
            text: Texts.text("close")
            action: () => Navigator.popSafely(root)
        }
    }
}
