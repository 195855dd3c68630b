import QtQuick
import Quolva.Ui

// The frame of the language and welcome screens: a centred scrolling area that
// fills the free height (24 above, 16 below, content at least the visible height
// less 40), then the footer; 24 of padding left and right, 20 at the bottom. In a
// wide window content and footer are a centred column of at most `maxContentWidth`.
Rectangle {
    id: root
    default property alias content: centre.data
    property alias footer: footerHolder.data
    property real maxContentWidth: ContentWidths.form

    color: Theme.palette.page

    Flickable {
        id: flick
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footerHolder.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        contentWidth: width
        contentHeight: Math.max(height, centre.implicitHeight + 40)
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: centre
            width: Math.min(flick.width, root.maxContentWidth)
            x: (flick.width - width) / 2
            y: 24 + Math.max(0, (flick.height - 40 - implicitHeight) / 2)
        }
    }
    FlickableScrollCue {
        area: flick
        anchors.right: flick.right
        anchors.top: flick.top
        anchors.bottom: flick.bottom
    }
    Column {
        id: footerHolder
        width: Math.min(parent.width - 48, root.maxContentWidth)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
    }
    FocusReveal {
        flickable: flick
        content: centre
    }
}
