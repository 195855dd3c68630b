import QtQuick
import Quolva.Ui

// A text link of the forms in the accent colour, 15 bold.
ClickRegion {
    id: root
    property string label: ""
    property var tapAction: null

    radius: 8
    action: tapAction
    Accessible.name: label

    AppText {
        text: root.label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.palette.accent
        size: 15; weight: 700
        opacity: root.pressed ? 0.6 : 1
    }
}
