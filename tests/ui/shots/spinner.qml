import QtQuick
import Quolva.Ui

// The busy arc at rest in the sizes, strokes and colours the screens use, on the
// page and on a filled button.
Rectangle {
    width: 420
    height: 220
    color: Theme.palette.page

    Column {
        x: 16
        y: 16
        spacing: 16
        Row {
            spacing: 16
            Spinner { running: false; color: Theme.scheme.primary }
            Spinner { running: false; width: 74; height: 74; strokeWidth: 3.5; color: "#D41835" }
            Spinner { running: false; width: 48; height: 48; strokeWidth: 3; color: "#12A15E" }
            Spinner { running: false; width: 24; height: 24; strokeWidth: 2; color: Theme.palette.text }
            Spinner { running: false; width: 18; height: 18; strokeWidth: 2; color: "#D41835" }
        }
        Rectangle {
            width: 160
            height: 48
            radius: 12
            color: "#D41835"
            Row {
                anchors.centerIn: parent
                spacing: 12
                Spinner { running: false; width: 22; height: 22; strokeWidth: 2.5; color: "white" }
                Spinner { running: false; width: 18; height: 18; strokeWidth: 2; color: "white" }
            }
        }
    }
}
