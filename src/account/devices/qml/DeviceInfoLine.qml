import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// A label and its value on one line, the value cut with an ellipsis.
RowLayout {
    id: root
    property string label: ""
    property string value: ""
    property bool mono: false
    property string valueName: ""
    readonly property var pal: Theme.palette

    spacing: 6

    AppText {
        objectName: root.valueName + "-label"
        text: root.label
        size: 13; weight: 500
        color: root.pal.textSecondary
    }
    Text {
        objectName: root.valueName
        Layout.fillWidth: true
        text: root.value
        textFormat: Text.PlainText
        font.family: root.mono ? Theme.monoFamily : Theme.appFamily
        font.weight: 600
        font.pixelSize: 13
        color: root.pal.text
        elide: Text.ElideRight
    }
}
