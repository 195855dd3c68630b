import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui

// The content of a bottom sheet: drag handle, title row with Close, body (scrolls
// when `scrollable`), optional footer. At most 90 % of the window's height.
Rectangle {
    id: root
    property string title: ""
    property string subtitle: ""
    property bool dark: Theme.dark
    property bool scrollable: false
    property Component footer: null
    // Takes the keyboard focus when the sheet opens; Close unless the sheet names another.
    property Item firstFocus: closeButton
    default property alias body: bodyHolder.data
    readonly property var pal: Theme.paletteFor(dark)
    readonly property real maxHeight: (Window.window ? Window.window.height : 800) * 0.9
    // Handle, header with its 4 above and below, 4 above the body, footer with its margins.
    readonly property real chromeHeight: handleArea.height + header.implicitHeight + 8 + 4
                                         + (footerLoader.item ? footerLoader.implicitHeight + 16 : 0)

    objectName: "sheet"
    color: pal.page
    radius: 28
    implicitHeight: Math.min(maxHeight, chromeHeight + bodyHolder.implicitHeight)
    // Square bottom corners.
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 28; color: root.color }
    // A tap on the sheet's own ground stays on the sheet; only the barrier dismisses it.
    MouseArea { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Item {
            id: handleArea
            Layout.fillWidth: true
            implicitHeight: 23
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 10
                width: 44; height: 5; radius: 3
                color: Qt.rgba(0x98 / 255, 0xA2 / 255, 0xB3 / 255, 0.5)
            }
        }
        RowLayout {
            id: header
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 12
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppText { Layout.fillWidth: true; text: root.title; weight: 800; size: 20; color: root.pal.text; wrapMode: Text.WordWrap }
                AppText {
                    Layout.fillWidth: true
                    visible: root.subtitle.length > 0
                    text: root.subtitle; weight: 500; size: 13; color: root.pal.textSecondary; wrapMode: Text.WordWrap
                }
            }
            ClickRegion {
                id: closeButton
                objectName: "sheet-close"
                Accessible.name: Texts.text("sheetClose")
                action: () => Navigator.popSafely(root)
                radius: 8
                AppText { text: Texts.text("sheetClose"); weight: 700; size: 15; color: root.pal.accent; leftPadding: 6; rightPadding: 6; topPadding: 4; bottomPadding: 4 }
            }
        }
        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 4
            implicitHeight: bodyHolder.implicitHeight
            contentHeight: bodyHolder.implicitHeight
            interactive: root.scrollable && contentHeight > height
            clip: root.scrollable
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollCue { visible: root.scrollable && flick.interactive }
            Item {
                id: bodyHolder
                width: flick.width
                implicitHeight: childrenRect.height
                height: implicitHeight
            }
        }
        Loader {
            id: footerLoader
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 12
            Layout.bottomMargin: 4
            active: root.footer !== null
            sourceComponent: root.footer
            visible: active
        }
    }
    FocusReveal {
        flickable: flick
        content: bodyHolder
    }
}
