import QtQuick
import Quolva.Ui

// The settings screen's line icons on a 24 x 24 grid, scaled to `size`. Names:
// devices, renew, swap, darkMode, language, bolt, route, altRoute, hub, cloudSync,
// networkCheck, ethernet, lockReset, dns, supportAgent, document, info, refresh,
// person, warning.
Item {
    id: root
    property string name: "info"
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
            case "devices": return "M3 6 Q3 4.5 4.5 4.5 L16.5 4.5 Q18 4.5 18 6 L18 8 M2 17.5 L12 17.5 M4 17.5 L4 8 M15.5 9.5 L20.5 9.5 Q21.5 9.5 21.5 10.5 L21.5 18.5 Q21.5 19.5 20.5 19.5 L15.5 19.5 Q14.5 19.5 14.5 18.5 L14.5 10.5 Q14.5 9.5 15.5 9.5 Z"
            case "renew": return "M19.5 12 A7.5 7.5 0 1 1 16.8 6.2 M17.5 2.8 L17.2 6.6 L13.4 6.3"
            case "swap": return "M4 8 L18 8 M14.5 4.5 L18 8 L14.5 11.5 M20 16 L6 16 M9.5 12.5 L6 16 L9.5 19.5"
            case "darkMode": return "M20 14.5 A8.5 8.5 0 1 1 9.5 4 A6.8 6.8 0 0 0 20 14.5 Z"
            case "language": return "M12 3 A9 9 0 1 1 11.99 3 Z M3 12 L21 12 M12 3 C8.5 7 8.5 17 12 21 M12 3 C15.5 7 15.5 17 12 21"
            case "bolt": return "M13.5 2.5 L5.5 13.5 L11.5 13.5 L10.5 21.5 L18.5 10.5 L12.5 10.5 Z"
            case "route": return "M6 19.5 A2 2 0 1 1 5.99 19.5 Z M18 4.5 A2 2 0 1 1 17.99 4.5 Z M8 19.5 L15 19.5 Q18.5 19.5 18.5 16 Q18.5 12.5 15 12.5 L9 12.5 Q5.5 12.5 5.5 9 Q5.5 5.5 9 5.5 L16 5.5"
            case "altRoute": return "M12 21 L12 14 Q12 10 8 8 L5 6.5 M5 10 L5 6.5 L8.5 6.5 M14 10.5 Q16 9 19 6.5 M15.5 6.5 L19 6.5 L19 10"
            case "hub": return "M12 9.5 A2.5 2.5 0 1 1 11.99 9.5 Z M12 2.8 A1.7 1.7 0 1 1 11.99 2.8 Z M4 16.8 A1.7 1.7 0 1 1 3.99 16.8 Z M20 16.8 A1.7 1.7 0 1 1 19.99 16.8 Z M12 6.2 L12 9.5 M5.4 17.3 L9.9 13.3 M18.6 17.3 L14.1 13.3"
            case "cloudSync": return "M7 18.5 L6.5 18.5 A4 4 0 0 1 6 10.5 A6 6 0 0 1 17.5 9 A4.5 4.5 0 0 1 18 18.5 L17 18.5 M9.5 15 A3 3 0 0 1 14.5 13.5 M14.8 11.8 L14.6 13.8 L12.6 13.6 M14.5 17 A3 3 0 0 1 9.5 18.5 M9.2 20.2 L9.4 18.2 L11.4 18.4"
            case "networkCheck": return "M2.5 9 A13.5 13.5 0 0 1 21.5 9 M5.5 12.3 A9 9 0 0 1 18.5 12.3 M8.6 15.5 A4.5 4.5 0 0 1 15.4 15.5 M12 19 L12 19.1"
            case "ethernet": return "M4.5 6.5 L19.5 6.5 Q20.5 6.5 20.5 7.5 L20.5 15.5 Q20.5 16.5 19.5 16.5 L16.5 16.5 L16.5 19 L7.5 19 L7.5 16.5 L4.5 16.5 Q3.5 16.5 3.5 15.5 L3.5 7.5 Q3.5 6.5 4.5 6.5 Z M8 10 L8 12.5 M11 10 L11 12.5 M13 10 L13 12.5 M16 10 L16 12.5"
            case "lockReset": return "M6.5 11 L17.5 11 Q18.5 11 18.5 12 L18.5 19.5 Q18.5 20.5 17.5 20.5 L6.5 20.5 Q5.5 20.5 5.5 19.5 L5.5 12 Q5.5 11 6.5 11 Z M8.5 11 L8.5 7.5 A3.5 3.5 0 0 1 15.5 7.5 L15.5 11 M12 14.5 L12 17"
            case "dns": return "M4.5 4 L19.5 4 Q20.5 4 20.5 5 L20.5 9 Q20.5 10 19.5 10 L4.5 10 Q3.5 10 3.5 9 L3.5 5 Q3.5 4 4.5 4 Z M4.5 14 L19.5 14 Q20.5 14 20.5 15 L20.5 19 Q20.5 20 19.5 20 L4.5 20 Q3.5 20 3.5 19 L3.5 15 Q3.5 14 4.5 14 Z M7 7 L7 7.1 M7 17 L7 17.1"
            case "supportAgent": return "M5 13 L5 11 A7 7 0 0 1 19 11 L19 15.5 C19 17.5 17.5 19 15.5 19 L13 19 M3.8 11.5 L6 11.5 L6 15.5 L3.8 15.5 Z M18 11.5 L20.2 11.5 L20.2 15.5 L18 15.5 Z"
            case "document": return "M6.5 2.5 L14 2.5 L19 7.5 L19 20 Q19 21.5 17.5 21.5 L6.5 21.5 Q5 21.5 5 20 L5 4 Q5 2.5 6.5 2.5 Z M13.5 2.5 L13.5 8 L19 8 M8.5 13 L15.5 13 M8.5 17 L15.5 17"
            case "info": return "M12 3 A9 9 0 1 1 11.99 3 Z M12 11 L12 16.5 M12 7.5 L12 7.6"
            case "refresh": return "M19.5 12 A7.5 7.5 0 1 1 16.8 6.2 M17.5 2.8 L17.2 6.6 L13.4 6.3"
            case "person": return "M12 4 A4 4 0 1 1 11.99 4 Z M4.5 20.5 Q5.5 14.5 12 14.5 Q18.5 14.5 19.5 20.5"
            case "warning": return "M12 6.5 L12 13.5 M12 17.2 L12 17.3"
            }
            return ""
        }
    }
}
