import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// The plan's device slots: the status chip, the count (used / limit, or the
// number of devices when unlimited) and, with a limit, the share used as a bar.
// Brand red when every slot is used, green otherwise.
SurfaceCard {
    id: root
    property bool hasLimit: false
    property bool full: false
    property string countText: ""
    property real usedShare: 0
    readonly property var pal: Theme.palette
    readonly property color tone: full ? "#D41835" : "#12A15E"
    readonly property string statusText: !hasLimit ? Texts.text("deviceUnlimited")
                                                   : (full ? Texts.text("deviceSlotsFull")
                                                           : Texts.text("deviceSlotsAvailable"))

    objectName: "devices-slots"
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                AppText {
                    Layout.fillWidth: true
                    text: Texts.text("deviceSlotTitle")
                    size: 16; weight: 800
                    color: root.pal.text
                    wrapMode: Text.WordWrap
                }
                AppText {
                    Layout.fillWidth: true
                    text: Texts.text("deviceSlotSub")
                    size: 13; weight: 500
                    color: root.pal.textSecondary
                    wrapMode: Text.WordWrap
                }
            }
            // The status chip: a dot and the label in the tone on a faint ground.
            Rectangle {
                id: statusChip
                objectName: "devices-slots-status"
                property string text: root.statusText
                Layout.alignment: Qt.AlignTop
                implicitWidth: chipRow.implicitWidth + 20
                implicitHeight: chipRow.implicitHeight + 10
                radius: height / 2
                color: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.12)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7; height: 7; radius: 3.5
                        color: root.tone
                    }
                    AppText {
                        text: root.statusText
                        size: 12; weight: 700
                        color: Theme.legibleText(root.tone, Qt.tint(root.pal.card, statusChip.color))
                    }
                }
            }
        }
        MonoText {
            objectName: "devices-slots-count"
            Layout.fillWidth: true
            text: root.countText
            size: 28; weight: 700
            color: root.pal.text
            elide: Text.ElideRight
        }
        Rectangle {
            objectName: "devices-slots-bar"
            property real value: root.usedShare
            visible: root.hasLimit
            Layout.fillWidth: true
            implicitHeight: 8
            radius: 4
            color: root.pal.switchTrackOff
            Rectangle {
                objectName: "devices-slots-bar-fill"
                width: parent.width * root.usedShare
                height: parent.height
                radius: 4
                color: root.tone
            }
        }
    }
}
