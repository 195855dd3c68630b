import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui

// The shared message dialog: an error header, the message (scrolling within 40 %
// of the window's height) and a full-width Close button.
Item {
    id: root
    property string title: ""
    property string message: ""
    readonly property bool dark: Theme.dark
    readonly property var pal: Theme.palette
    readonly property real windowHeight: Window.window ? Window.window.height : 760
    readonly property Item firstFocus: closeButton

    objectName: "message-page"
    implicitWidth: card.width
    implicitHeight: card.height
    width: parent ? parent.width : implicitWidth
    height: parent ? parent.height : implicitHeight

    Rectangle {
        id: card
        objectName: "message-card"
        anchors.centerIn: parent
        width: Math.min(420, root.width - 48)
        height: column.implicitHeight + 20 + 16
        color: root.dark ? "#162137" : "white"
        border.width: 1
        border.color: root.dark ? "#232E45" : "#DEE2E8"
        radius: 28
        Shadows {
            shadows: [{ color: Qt.rgba(0, 0, 0, root.dark ? 0.24 : 0.10), dx: 0, dy: 16, blur: 30, spread: 0 }]
            radius: 28
        }
        // Taps on the card stay on the card, not on the barrier below.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Icon { Layout.alignment: Qt.AlignTop; name: "errorOutline"; size: 22; color: root.pal.accent }
                AppText {
                    objectName: "message-title"
                    Layout.fillWidth: true
                    text: root.title
                    color: root.pal.accent
                    size: 18; weight: 800; lineHeightFactor: 1.1
                    wrapMode: Text.WordWrap
                }
            }
            Item { Layout.preferredHeight: 12 }
            Flickable {
                id: messageScroll
                objectName: "message-scroll"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(messageText.implicitHeight, root.windowHeight * 0.4)
                contentHeight: messageText.implicitHeight
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollCue { visible: messageScroll.interactive }
                AppText {
                    id: messageText
                    objectName: "message-text"
                    width: messageScroll.width
                    text: root.message
                    color: root.pal.messageText
                    size: 15; weight: 500; lineHeightFactor: 1.5
                    wrapMode: Text.Wrap
                }
            }
            Item { Layout.preferredHeight: 18 }
            ClickRegion {
                id: closeButton
                objectName: "message-close"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                radius: 24
                Accessible.name: Texts.text("close")
                action: () => Navigator.popSafely(root)
                Rectangle {
                    radius: 24
                    color: "#D41835"
                    Shadows {
                        shadows: [{ color: Qt.rgba(0xD4 / 255, 0x18 / 255, 0x35 / 255, 0.35), dx: 0, dy: 18, blur: 30, spread: 0 }]
                        radius: 24
                    }
                    AppText {
                        anchors.centerIn: parent
                        text: Texts.text("close")
                        color: "white"
                        size: 17; weight: 800; spacing: 0.8
                    }
                }
            }
        }
    }
}
