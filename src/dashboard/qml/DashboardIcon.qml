import QtQuick
import Quolva.Ui

// The dashboard's line icons on a 24 x 24 grid, scaled to `size`. Names: menu,
// premium, warning, copy, arrowDown, arrowUp, sparkles, autoMode.
Item {
    id: root
    property string name: "menu"
    property color color: "#5E697D"
    property real size: 24
    property real strokeWidth: 2

    implicitWidth: size
    implicitHeight: size

    VectorIcon {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        color: root.color
        strokeWidth: root.strokeWidth
        path: {
            switch (root.name) {
            case "menu": return "M4 7 L20 7 M4 12 L20 12 M4 17 L14 17"
            case "premium": return "M12 3 A5.8 5.8 0 1 1 11.99 3 Z M8.6 13.6 L7.2 21 L12 18.6 L16.8 21 L15.4 13.6"
            case "warning": return "M12 3.6 L21.4 19.8 L2.6 19.8 Z M12 9.6 L12 14 M12 16.8 L12 16.9"
            case "copy": return "M9 8.5 L18 8.5 Q19.5 8.5 19.5 10 L19.5 19 Q19.5 20.5 18 20.5 L9 20.5 Q7.5 20.5 7.5 19 L7.5 10 Q7.5 8.5 9 8.5 Z M4.5 15.5 L4.5 5 Q4.5 3.5 6 3.5 L15.5 3.5"
            case "arrowDown": return "M12 4.5 L12 19 M6.5 13.5 L12 19 L17.5 13.5"
            case "arrowUp": return "M12 19.5 L12 5 M6.5 10.5 L12 5 L17.5 10.5"
            case "sparkles": return "M10 5 L11.5 8.8 L15.5 10.3 L11.5 11.8 L10 15.6 L8.5 11.8 L4.5 10.3 L8.5 8.8 Z M18 3 L18.7 4.9 L20.6 5.6 L18.7 6.3 L18 8.2 L17.3 6.3 L15.4 5.6 L17.3 4.9 Z M17.5 14.5 L18.2 16.4 L20.1 17.1 L18.2 17.8 L17.5 19.7 L16.8 17.8 L14.9 17.1 L16.8 16.4 Z"
            case "autoMode": return "M19.6 11 A7.7 7.7 0 1 1 16.2 5.5 M16.6 2.6 L16.4 5.7 L13.3 5.9 M12 8.6 L12.9 11 L15.3 11.9 L12.9 12.8 L12 15.2 L11.1 12.8 L8.7 11.9 L11.1 11 Z"
            }
            return ""
        }
    }
}
