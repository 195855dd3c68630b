import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// The back button and the fixed title.
RowLayout {
    id: root
    property var backAction: null
    readonly property var pal: Theme.palette

    spacing: 10

    HoverInkCard {
        objectName: "routing-back"
        radius: 14
        action: root.backAction
        Accessible.name: Texts.text("accessBack")
        Rectangle {
            implicitWidth: 44
            implicitHeight: 44
            radius: 14
            color: root.pal.card
            border.width: 1
            border.color: root.pal.border
            Icon {
                anchors.centerIn: parent
                name: "arrowBack"
                size: 22
                color: root.pal.text
            }
        }
    }
    AppText {
        objectName: "routing-title"
        Layout.fillWidth: true
        text: "Routing Manager"
        size: 22; weight: 800
        color: root.pal.text
        elide: Text.ElideRight
    }
}
