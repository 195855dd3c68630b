import QtQuick
import Quolva.Ui

// The servers screen's line icons on a 24 x 24 grid, scaled to `size`:
// search, refresh, hourglass, autoAwesome (sparkles), autoMode.
Item {
    id: root
    property string name: "search"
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
            case "search": return "M10.5 4 A6.5 6.5 0 1 1 10.49 4 Z M15.4 15.4 L20 20"
            case "refresh": return "M19 12 A7 7 0 1 1 16.95 7.05 M17.4 3.4 L17.1 7.2 L13.3 6.9"
            case "hourglass": return "M6.5 3.5 L17.5 3.5 M6.5 20.5 L17.5 20.5 M8 3.5 L8 6.5 L12 12 L16 6.5 L16 3.5 M8 20.5 L8 17.5 L12 12 L16 17.5 L16 20.5"
            case "autoAwesome": return "M10 5 L11.6 10.4 L17 12 L11.6 13.6 L10 19 L8.4 13.6 L3 12 L8.4 10.4 Z M18 2.5 L18.8 4.7 L21 5.5 L18.8 6.3 L18 8.5 L17.2 6.3 L15 5.5 L17.2 4.7 Z"
            case "autoMode": return "M20 12 A8 8 0 1 1 17.66 6.34 M18.2 2.8 L17.7 6.4 L14.1 6.1 M12 8.5 L13 11 L15.5 12 L13 13 L12 15.5 L11 13 L8.5 12 L11 11 Z"
            }
            return ""
        }
    }
}
