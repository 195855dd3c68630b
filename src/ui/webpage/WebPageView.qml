import QtQuick
import QtWebEngine

// The web content of the "/web-view" page. A navigation that the app calls an
// exit is not followed; the app closes the page.
Item {
    id: root
    property url pageUrl
    property bool offTheRecord: false
    property bool asksExits: false
    property string styleScript: ""

    WebEngineProfile {
        id: freshProfile
        offTheRecord: true
    }

    WebEngineView {
        id: web
        anchors.fill: parent
        profile: root.offTheRecord ? freshProfile : WebEngine.defaultProfile
        url: root.pageUrl
        onLoadProgressChanged: channel.reportProgress(web.loadProgress)
        onLoadingChanged: request => {
            channel.reportLoading(request.status === WebEngineView.LoadStartedStatus)
            if (request.status === WebEngineView.LoadSucceededStatus && root.styleScript !== "")
                web.runJavaScript(root.styleScript)
        }
        onNavigationRequested: request => {
            if (root.asksExits && channel.isExit(request.url.toString()))
                request.reject()
        }
    }
}
