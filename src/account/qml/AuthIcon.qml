import QtQuick
import Quolva.Ui

// The line icons of the authentication forms, on a 24 x 24 grid scaled to `size`:
// eye, eyeOff, openInNew, refresh, check.
Item {
    id: root
    property string name: "eye"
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
            const eye = "M2.5 12 C4.8 7.6 8.1 5.5 12 5.5 C15.9 5.5 19.2 7.6 21.5 12 "
                      + "C19.2 16.4 15.9 18.5 12 18.5 C8.1 18.5 4.8 16.4 2.5 12 Z "
                      + "M12 9 A3 3 0 1 1 11.99 9 Z"
            switch (root.name) {
            case "eye": return eye
            case "eyeOff": return eye + " M4 4 L20 20"
            case "openInNew": return "M14 4 L20 4 L20 10 M20 4 L11 13 M18 14 L18 18.5 "
                                   + "C18 19.3 17.3 20 16.5 20 L5.5 20 C4.7 20 4 19.3 4 18.5 "
                                   + "L4 7.5 C4 6.7 4.7 6 5.5 6 L10 6"
            case "refresh": return "M19.5 12 A7.5 7.5 0 1 1 17.3 6.7 M18 3 L18 7.2 L13.8 7.2"
            case "check": return "M5 12.5 L9.8 17.2 L19 7.5"
            }
            return ""
        }
    }
}
