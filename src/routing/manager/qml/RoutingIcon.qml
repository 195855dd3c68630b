import QtQuick
import Quolva.Ui

// The Routing Manager's line icons on a 24 x 24 grid, scaled to `size`. Names:
// swap, key, block, plus, close.
Item {
    id: root
    property string name: "swap"
    property color color: "#5E697D"
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    VectorIcon {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        color: root.color
        strokeWidth: 2
        path: {
            switch (root.name) {
            case "swap": return "M4 8 L18 8 M14.5 4.5 L18 8 L14.5 11.5 M20 16 L6 16 M9.5 12.5 L6 16 L9.5 19.5"
            case "key": return "M8 9 A4.5 4.5 0 1 1 7.99 9 Z M11.8 11.5 L20.5 11.5 L20.5 14.5 M17 11.5 L17 14"
            case "block": return "M12 3 A9 9 0 1 1 11.99 3 Z M5.6 5.6 L18.4 18.4"
            case "plus": return "M12 5 L12 19 M5 12 L19 12"
            case "close": return "M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5"
            }
            return ""
        }
    }
}
