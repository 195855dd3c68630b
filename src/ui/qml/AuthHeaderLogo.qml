import QtQuick

// The head of the sign-in form: a 77 tile with radius 12, centred.
Item {
    implicitWidth: logo.width
    implicitHeight: logo.height
    BrandLogo {
        id: logo
        anchors.horizontalCenter: parent.horizontalCenter
        kind: "tile"
        size: 77
        radius: 12
    }
}
