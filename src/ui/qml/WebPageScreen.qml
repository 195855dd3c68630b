import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui

// Route "/web-view": a web address under a two-line title bar. The page's program
// (WebPageContent) runs only while this page exists. A navigation for which onExitedUrl answers
// true is not followed: callbackExitUrl runs and the page closes.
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
            Accessible.name: "Back"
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
}
