import QtQuick
import Quolva.Ui

// The devices screen's line icons on a 24 x 24 grid, scaled to `size`. Names:
// refresh, cloudOff, devicesOther, androidPhone, iPhone, laptop, desktop,
// computer, bin, copy, phoneErase.
Item {
    id: root
    property string name: "devicesOther"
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
        readonly property string phone: "M8 2.8 L16 2.8 Q17.8 2.8 17.8 4.6 L17.8 19.4 Q17.8 21.2 16 21.2 L8 21.2 Q6.2 21.2 6.2 19.4 L6.2 4.6 Q6.2 2.8 8 2.8 Z"
        path: {
            switch (root.name) {
            case "refresh": return "M19.5 12 A7.5 7.5 0 1 1 17.3 6.7 M18 3 L18 7.2 L13.8 7.2"
            case "cloudOff": return "M8.5 18.5 L17.2 18.5 A3.8 3.8 0 0 0 19.4 11.6 M17.2 7.9 A6 6 0 0 0 7.6 8.7 A4.9 4.9 0 0 0 4.6 17.1 M3.5 3.5 L20.5 20.5"
            case "devicesOther": return "M3 15.5 L3 6.5 Q3 5 4.5 5 L19.5 5 Q21 5 21 6.5 L21 7.5 M3 15.5 L11.5 15.5 M6 19 L11.5 19 M15.6 10 L19.9 10 Q21 10 21 11.1 L21 18.9 Q21 20 19.9 20 L15.6 20 Q14.5 20 14.5 18.9 L14.5 11.1 Q14.5 10 15.6 10 Z"
            case "androidPhone": return phone + " M10.5 18.2 L13.5 18.2"
            case "iPhone": return "M9 2.8 L15 2.8 Q18 2.8 18 5.8 L18 18.2 Q18 21.2 15 21.2 L9 21.2 Q6 21.2 6 18.2 L6 5.8 Q6 2.8 9 2.8 Z M10.3 5.3 L13.7 5.3"
            case "laptop": return "M5 6.2 Q5 5 6.2 5 L17.8 5 Q19 5 19 6.2 L19 15.5 L5 15.5 Z M2.5 19 L21.5 19"
            case "desktop": return "M3.7 4 L20.3 4 Q21.5 4 21.5 5.2 L21.5 15.3 Q21.5 16.5 20.3 16.5 L3.7 16.5 Q2.5 16.5 2.5 15.3 L2.5 5.2 Q2.5 4 3.7 4 Z M12 16.5 L12 20 M8 20 L16 20"
            case "computer": return "M4 4.5 L14.5 4.5 Q15.5 4.5 15.5 5.5 L15.5 13.5 Q15.5 14.5 14.5 14.5 L4 14.5 Q3 14.5 3 13.5 L3 5.5 Q3 4.5 4 4.5 Z M9.3 14.5 L9.3 18.5 M6 18.5 L12.5 18.5 M18.5 4.5 L21 4.5 L21 19.5 L18.5 19.5 Z M19.75 7.5 L19.75 7.6"
            case "bin": return "M4.5 6.5 L19.5 6.5 M9.5 6.5 L9.5 4.2 L14.5 4.2 L14.5 6.5 M6.5 6.5 L7.5 20 L16.5 20 L17.5 6.5 M10 10.5 L10 16.5 M14 10.5 L14 16.5"
            case "copy": return "M9 8.5 L18 8.5 Q19.5 8.5 19.5 10 L19.5 19 Q19.5 20.5 18 20.5 L9 20.5 Q7.5 20.5 7.5 19 L7.5 10 Q7.5 8.5 9 8.5 Z M4.5 15.5 L4.5 5 Q4.5 3.5 6 3.5 L15.5 3.5"
            case "phoneErase": return phone + " M9.9 9.4 L14.1 13.6 M14.1 9.4 L9.9 13.6 M10.5 18.2 L13.5 18.2"
            }
            return ""
        }
    }
}
