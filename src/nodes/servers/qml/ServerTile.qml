import QtQuick
import Quolva.Ui
import Quolva.Nodes

// One row of the servers screen: the round flag, the name (up to two lines), in
// load-balancing mode the description (up to four lines), the badge, and in node
// mode the latency and its status dot. The selected row has a thicker brand-red
// border and a check mark; the change animates over 160 ms.
ClickRegion {
    id: root
    property bool selected: false
    property string country: "VN"
    property string name: ""
    property string info: ""
    property string subtitle: ""
    property var latency: undefined
    property string status: "unknown"
    property string latencyText: ""
    property bool dark: Theme.dark
    property bool nodeMode: true
    readonly property var pal: Theme.paletteFor(dark)
    readonly property color statusColor: status === "good" ? "#12A15E"
                                       : status === "slow" ? "#D98E0B"
                                       : status === "timeout" ? "#D41835" : pal.textSecondary

    radius: 20
    implicitHeight: Math.max(68, body.implicitHeight + 28)
    Accessible.name: name

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 20
        color: root.selected ? root.pal.redTint : root.pal.card
        border.width: root.selected ? 2 : 1
        border.color: root.selected ? root.pal.brandRed : root.pal.border
        Behavior on color { ColorAnimation { duration: 160 } }
        Behavior on border.color { ColorAnimation { duration: 160 } }
        Behavior on border.width { NumberAnimation { duration: 160 } }

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: root.pal.text
            opacity: root.pressed ? 0.06 : (root.hovered ? 0.025 : 0)
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }

        ServerFlagIcon {
            id: flag
            objectName: "servers-row-flag"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            code: root.country
            size: 40
            dark: root.dark
            mark: ServersIcon {
                name: flag.isAuto ? "autoAwesome" : "autoMode"
                size: flag.size * 0.8
                color: flag.pal.accent
            }
        }
        Column {
            id: body
            anchors.left: flag.right
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            AppText {
                objectName: "servers-row-name"
                width: parent.width
                text: root.name
                size: 15; weight: 700
                color: root.pal.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            AppText {
                objectName: "servers-row-info"
                visible: !root.nodeMode && root.info !== ""
                width: parent.width
                text: root.info
                size: 12.5; weight: 500
                color: root.pal.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
            }
            BadgeChip {
                objectName: "servers-row-badge"
                visible: root.subtitle !== ""
                label: root.subtitle
                tone: root.pal.brandRed
                dark: root.dark
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            MonoText {
                objectName: "servers-row-latency"
                visible: root.nodeMode && root.latencyText !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: root.latencyText
                size: 12.5; weight: 600
                // The dot's colours are too pale (or, for brand red on the dark card, too dark)
                // for small text: the palette's legible forms keep their hues.
                color: root.status === "timeout" ? root.pal.accent
                     : root.status === "good" ? root.pal.successText
                     : root.status === "slow" ? root.pal.warningText : root.statusColor
            }
            Item {
                objectName: "servers-row-dot"
                visible: root.nodeMode && root.status !== "unknown"
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                Spinner {
                    objectName: "servers-row-spinner"
                    anchors.fill: parent
                    visible: root.status === "loading"
                    strokeWidth: 2
                    color: root.pal.accent
                }
                Rectangle {
                    anchors.centerIn: parent
                    visible: root.status !== "loading"
                    width: 10
                    height: 10
                    radius: 5
                    color: root.statusColor
                }
            }
            Item {
                visible: root.selected
                anchors.verticalCenter: parent.verticalCenter
                width: check.width
                height: check.height
                Icon {
                    id: check
                    objectName: "servers-row-check"
                    name: "checkCircle"
                    size: 22
                    color: root.pal.brandRed
                    scale: root.selected ? 1 : 0.4
                    Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutBack } }
                }
            }
        }
    }
}
