import QtQuick
import QtQuick.Shapes

// The app's line icons, drawn on a 24 x 24 grid and scaled to `size`.
// Names: close, info, check, checkCircle, chevronRight, download, priorityHigh,
// errorOutline, arrowBack, arrowDown, arrowUp.
Item {
    id: root
    property string name: "info"
    property color color: "#5E697D"
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: root.size / 24
        antialiasing: true

        ShapePath {
            strokeColor: root.name === "checkCircle" ? "transparent" : root.color
            fillColor: root.name === "checkCircle" ? root.color : "transparent"
            strokeWidth: 2.2
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: {
                    switch (root.name) {
                    case "close": return "M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5"
                    case "info": return "M12 10.5 L12 17 M12 6.6 L12 6.7"
                    case "check": return "M5 12.5 L9.8 17.2 L19 7.5"
                    case "checkCircle": return "M12 2 A10 10 0 1 1 11.99 2 Z"
                    case "chevronRight": return "M9.5 6 L15.5 12 L9.5 18"
                    case "download": return "M12 4 L12 15 M7 10.5 L12 15.5 L17 10.5 M5.5 19.5 L18.5 19.5"
                    case "priorityHigh": return "M12 4.5 L12 14 M12 19 L12 19.1"
                    case "errorOutline": return "M12 2.8 A9.2 9.2 0 1 1 11.99 2.8 Z M12 7.5 L12 12.8 M12 16.4 L12 16.5"
                    case "arrowBack": return "M19 12 L5.5 12 M11 6 L5 12 L11 18"
                    case "arrowDown": return "M12 4.5 L12 19 M6.5 13.5 L12 19 L17.5 13.5"
                    case "arrowUp": return "M12 19.5 L12 5 M6.5 10.5 L12 5 L17.5 10.5"
                    }
                    return ""
                }
            }
        }
        // The white check inside checkCircle.
        ShapePath {
            strokeColor: root.name === "checkCircle" ? "white" : "transparent"
            fillColor: "transparent"
            strokeWidth: 2.2
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: "M7.4 12.3 L10.6 15.4 L16.6 9" }
        }
    }
}
