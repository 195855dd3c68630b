import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// A card for a list without rows: the icon in a rounded box on a faint red
// ground, a title, a text and, when given, a button.
SurfaceCard {
    id: root
    property string icon: "devicesOther"
    property string title: ""
    property string text: ""
    property string buttonText: ""
    property var buttonAction: null
    readonly property var pal: Theme.palette

    padding: 28

    ColumnLayout {
        width: parent.width
        spacing: 10
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 56
            implicitHeight: 56
            radius: 18
            color: root.pal.redTint
            DeviceIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 28
                color: root.pal.accent
            }
        }
        AppText {
            objectName: root.objectName + "-title"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            size: 17; weight: 800
            color: root.pal.text
            wrapMode: Text.WordWrap
        }
        AppText {
            objectName: root.objectName + "-text"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.text
            size: 14; weight: 500
            color: root.pal.textSecondary
            wrapMode: Text.WordWrap
        }
        ClickRegion {
            id: button
            objectName: root.objectName + "-button"
            visible: root.buttonText.length > 0 && typeof root.buttonAction === "function"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            radius: 14
            implicitWidth: buttonLabel.implicitWidth + 48
            implicitHeight: 44
            action: root.buttonAction
            Accessible.name: root.buttonText
            Rectangle {
                radius: 14
                color: button.pressed ? "#B3142D" : (button.hovered ? "#C2162F" : "#D41835")
                AppText {
                    id: buttonLabel
                    anchors.centerIn: parent
                    text: root.buttonText
                    size: 14; weight: 800
                    color: "white"
                }
            }
        }
    }
}
