import QtQuick
import Quolva.Ui

// A page with the app bar "Quolva" and, in the middle, "Loading" over a spinner.
Rectangle {
    id: root
    readonly property var pal: Theme.palette

    objectName: "loading-page"
    color: Theme.dark ? "#101828" : "#F9FAFB"

    AppText {
        x: 16
        height: 56
        verticalAlignment: Text.AlignVCenter
        text: "Quolva"
        weight: 500; size: 22
        color: root.pal.text
    }
    Column {
        anchors.centerIn: parent
        spacing: 18
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "loading-text"
            text: Texts.text("loading")
            size: 14
            color: root.pal.text
        }
        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            color: Theme.scheme.primary
        }
    }
}
