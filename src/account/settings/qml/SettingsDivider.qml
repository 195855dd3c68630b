import QtQuick
import Quolva.Ui

// A one-unit line indented 16 on both sides.
Item {
    property bool dark: Theme.dark
    implicitHeight: 1
    Rectangle {
        x: 16
        width: parent.width - 32
        height: 1
        color: Theme.paletteFor(parent.dark).border
    }
}
