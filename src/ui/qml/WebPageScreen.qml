import QtQuick
import QtQuick.Controls.Basic
import QtWebEngine
import Quolva.Ui

// Route "/web-view": a web address under a two-line title bar. The browser view
// exists only while this page does. A navigation for which onExitedUrl answers
// true is not followed: callbackExitUrl runs and the page closes.
Rectangle {
    id: root
    property string url: ""
    property string titleName: ""
    property string subtitleName: ""
    property bool clearCacheAndStorage: false
    property var onExitedUrl: null
    property var callbackExitUrl: null
    property bool loading: false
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
            width: root.loading ? parent.width * (web.loadProgress / 100) : 0
            visible: root.loading
        }
    }

    WebEngineProfile {
        id: freshProfile
        offTheRecord: true
    }

    WebEngineView {
        id: web
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        profile: root.clearCacheAndStorage ? freshProfile : WebEngine.defaultProfile
        url: root.url
        onLoadingChanged: request => {
            root.loading = request.status === WebEngineView.LoadStartedStatus
            if (request.status === WebEngineView.LoadSucceededStatus)
                web.runJavaScript(WebPage.styleScript)
        }
        onNavigationRequested: request => {
            if (typeof root.onExitedUrl === "function" && root.onExitedUrl(request.url.toString()) === true) {
                request.action = WebEngineNavigationRequest.IgnoreRequest
                if (typeof root.callbackExitUrl === "function")
                    root.callbackExitUrl()
                Navigator.popSafely(root)
            }
        }
    }
}
