import QtQuick
import Quolva.Ui

// A small muted label over its value (two lines at most). A plain column, not a
// layout: a row made at its full width would otherwise keep the height that its
// value had while still wrapped at no width.
Column {
    id: root
    property string label: ""
    property string value: ""
    property bool mono: false
    property string valueName: ""
    readonly property var pal: Theme.palette

    spacing: 3

    AppText {
        objectName: root.valueName + "-label"
        width: parent.width
        text: root.label
        size: 11; weight: 700; spacing: 0.6
        color: root.pal.textSecondary
        elide: Text.ElideRight
    }
    Text {
        objectName: root.valueName
        width: parent.width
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
