import QtQuick
import Quolva.Ui

// An underlined grey text that runs its action when tapped.
ClickRegion {
    id: root
    property string label: ""
    radius: 6
    Accessible.name: label
    Item {
        implicitWidth: linkText.implicitWidth
        implicitHeight: linkText.implicitHeight
        AppText {
            id: linkText
            text: root.label
            size: 13
            font.underline: true
            color: Theme.palette.textSecondary
        }
    }
}
