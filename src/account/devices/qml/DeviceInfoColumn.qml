import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// A small muted label over its value (two lines at most).
ColumnLayout {
    id: root
    property string label: ""
    property string value: ""
    property bool mono: false
    property string valueName: ""
    readonly property var pal: Theme.palette

    spacing: 3

    AppText {
        objectName: root.valueName + "-label"
        Layout.fillWidth: true
        text: root.label
        size: 11; weight: 700; spacing: 0.6
        color: root.pal.textSecondary
        elide: Text.ElideRight
    }
    Text {
        objectName: root.valueName
        Layout.fillWidth: true
        text: root.value
        textFormat: Text.PlainText
        font.family: root.mono ? Theme.monoFamily : Theme.appFamily
        font.weight: 600
        font.pixelSize: 14
        color: root.pal.text
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
