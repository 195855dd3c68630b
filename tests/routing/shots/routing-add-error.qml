import QtQuick
import Quolva.Routing

// The add-rule dialog after submitting a geosite name it does not accept.
Rectangle {
    width: 420
    height: 760
    color: Qt.rgba(0, 0, 0, 0.35)
    AddRuleDialog {
        id: dialog
        anchors.fill: parent
        Component.onCompleted: {
            form.selectMatcher(3)
            form.submit("geolocation-!cn")
        }
    }
}
