import QtQuick
import Quolva.Ui

// Stands for a route whose screen is not part of this build yet.
Rectangle {
    id: root
    property string path: ""
    property string screenName: ""

    objectName: "missing-" + screenName
    color: Theme.palette.page

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 8
        AppText {
            objectName: "missing-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.screenName
            weight: 800; size: 20
            color: Theme.palette.text
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "The screen of route \"" + root.path + "\" is not part of this build yet."
            weight: 500; size: 14
            color: Theme.palette.textSecondary
        }
    }
}
