import QtQuick
import Quolva.Ui

// One line of text whose changes cross-fade in 250 ms, the old and the new text
// stacked at the left.
Item {
    id: root
    property string text: ""
    property real size: 14
    property int weight: 400
    property color color: Theme.palette.text
    property bool showingFirst: true

    implicitHeight: Math.max(first.implicitHeight, second.implicitHeight)
    implicitWidth: Math.max(first.implicitWidth, second.implicitWidth)
    clip: true

    onTextChanged: {
        if ((showingFirst ? first.text : second.text) === text)
            return
        if (showingFirst)
            second.text = text
        else
            first.text = text
        showingFirst = !showingFirst
    }

    Component.onCompleted: first.text = root.text

    AppText {
        id: first
        width: root.width
        size: root.size; weight: root.weight
        color: root.color
        elide: Text.ElideRight
        maximumLineCount: 1
        opacity: root.showingFirst ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }
    AppText {
        id: second
        width: root.width
        size: root.size; weight: root.weight
        color: root.color
        elide: Text.ElideRight
        maximumLineCount: 1
        opacity: root.showingFirst ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }
    // The shown text, for tests and accessibility.
    readonly property string shownText: showingFirst ? first.text : second.text
    Accessible.role: Accessible.StaticText
    Accessible.name: shownText
}
