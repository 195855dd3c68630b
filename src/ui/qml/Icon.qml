import QtQuick
import Quolva.Ui

// The app's line icons, drawn on a 24 x 24 grid and scaled to `size`.
// Names: close, info, check, checkCircle, chevronRight, download, priorityHigh,
// errorOutline, arrowBack, arrowDown, arrowUp, chatBubble, send, chat, phone,
// phoneInTalk, supportAgent, globe.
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
        visible: root.name !== "checkCircle"
        color: root.color
        strokeWidth: 2.2
        path: {
            switch (root.name) {
            case "close": return "M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5"
            case "info": return "M12 10.5 L12 17 M12 6.6 L12 6.7"
            case "check": return "M5 12.5 L9.8 17.2 L19 7.5"
            case "chevronRight": return "M9.5 6 L15.5 12 L9.5 18"
            case "download": return "M12 4 L12 15 M7 10.5 L12 15.5 L17 10.5 M5.5 19.5 L18.5 19.5"
            case "priorityHigh": return "M12 4.5 L12 14 M12 19 L12 19.1"
            case "errorOutline": return "M12 2.8 A9.2 9.2 0 1 1 11.99 2.8 Z M12 7.5 L12 12.8 M12 16.4 L12 16.5"
            case "arrowBack": return "M19 12 L5.5 12 M11 6 L5 12 L11 18"
            case "arrowDown": return "M12 4.5 L12 19 M6.5 13.5 L12 19 L17.5 13.5"
            case "arrowUp": return "M12 19.5 L12 5 M6.5 10.5 L12 5 L17.5 10.5"
            case "chatBubble": return "M5.5 4.5 L18.5 4.5 C19.6 4.5 20.5 5.4 20.5 6.5 L20.5 14.5 "
                                    + "C20.5 15.6 19.6 16.5 18.5 16.5 L10 16.5 L5.5 20 L5.5 16.5 "
                                    + "C4.4 16.5 3.5 15.6 3.5 14.5 L3.5 6.5 C3.5 5.4 4.4 4.5 5.5 4.5 Z"
            case "send": return "M3.5 11.5 L20.5 4 L14 20.5 L11 13 Z M11 13 L20.5 4"
            case "chat": return "M12 3.5 A8.5 8.5 0 1 1 7.6 19.3 L3.8 20.2 L4.8 16.6 A8.5 8.5 0 0 1 12 3.5 Z "
                              + "M8.5 12 L8.5 12.1 M12 12 L12 12.1 M15.5 12 L15.5 12.1"
            case "phone": return "M6.6 3.5 L9.3 3.5 L10.6 7.6 L8.7 9.3 C9.8 11.7 12.3 14.2 14.7 15.3 "
                               + "L16.4 13.4 L20.5 14.7 L20.5 17.4 C20.5 19.1 19.1 20.5 17.4 20.5 "
                               + "C9.7 20.2 3.8 14.3 3.5 6.6 C3.5 4.9 4.9 3.5 6.6 3.5 Z"
            case "phoneInTalk": return "M6.6 3.5 L9.3 3.5 L10.6 7.6 L8.7 9.3 C9.8 11.7 12.3 14.2 14.7 15.3 "
                                     + "L16.4 13.4 L20.5 14.7 L20.5 17.4 C20.5 19.1 19.1 20.5 17.4 20.5 "
                                     + "C9.7 20.2 3.8 14.3 3.5 6.6 C3.5 4.9 4.9 3.5 6.6 3.5 Z "
                                     + "M14 3.8 A6.5 6.5 0 0 1 20.2 10 M13.8 7 A3.4 3.4 0 0 1 17 10.2"
            case "supportAgent": return "M5 13 L5 11 A7 7 0 0 1 19 11 L19 15.5 C19 17.5 17.5 19 15.5 19 L13 19 "
                                      + "M3.8 11.5 L6 11.5 L6 15.5 L3.8 15.5 Z M18 11.5 L20.2 11.5 L20.2 15.5 L18 15.5 Z "
                                      + "M12 7.5 A3 3 0 1 1 11.99 7.5 Z"
            case "globe": return "M12 3 A9 9 0 1 1 11.99 3 Z M3 12 L21 12 "
                               + "M12 3 C9.3 5.6 8.2 8.6 8.2 12 C8.2 15.4 9.3 18.4 12 21 "
                               + "M12 3 C14.7 5.6 15.8 8.6 15.8 12 C15.8 15.4 14.7 18.4 12 21"
            }
            return ""
        }
    }
    // checkCircle: a filled disc with a white check inside.
    VectorIcon {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        visible: root.name === "checkCircle"
        color: root.color
        filled: true
        path: "M12 2 A10 10 0 1 1 11.99 2 Z"
    }
    VectorIcon {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        visible: root.name === "checkCircle"
        color: "white"
        strokeWidth: 2.2
        path: "M7.4 12.3 L10.6 15.4 L16.6 9"
    }
}
