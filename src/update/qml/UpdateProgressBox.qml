import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Update

// The download's progress: its status, the bar, the bytes and speed, the time left and
// the error line.
Rectangle {
    id: root
    required property AppUpdateScreenModel model
    required property var pal
    required property bool dark

    implicitHeight: column.implicitHeight + 28
    radius: 18
    color: dark ? "#162137" : "#F9FAFB"
    border.width: 1
    border.color: pal.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            spacing: 10
            Item {
                implicitWidth: 24
                implicitHeight: 24
                Spinner {
                    anchors.fill: parent
                    visible: root.model.downloading
                    strokeWidth: 3
                    color: "#12A15E"
                }
                Icon {
                    anchors.centerIn: parent
                    visible: !root.model.downloading && !root.model.hasDownloadedFile
                    name: "download"; size: 22; color: root.pal.textSecondary
                }
                Icon {
                    anchors.centerIn: parent
                    visible: !root.model.downloading && root.model.hasDownloadedFile
                    name: "checkCircle"; size: 22; color: "#12A15E"
                    Icon { anchors.centerIn: parent; name: "check"; size: 14; color: "white" }
                }
            }
            AppText {
                objectName: "update-status"
                Layout.fillWidth: true
                text: root.model.statusText
                size: 15; weight: 800
                color: root.pal.text
            }
        }

        Rectangle {
            id: track
            objectName: "update-progress"
            readonly property bool indeterminate: root.model.progress < 0
            Layout.fillWidth: true
            implicitHeight: 10
            radius: 5
            color: root.dark ? "#232E45" : "#E4E7EC"
            clip: true
            Rectangle {
                visible: !track.indeterminate
                width: track.width * Math.max(0, root.model.progress)
                height: parent.height
                radius: 5
                color: "#12A15E"
            }
            Rectangle {
                id: runner
                visible: track.indeterminate
                width: track.width * 0.3
                height: parent.height
                radius: 5
                color: "#12A15E"
                NumberAnimation on x {
                    running: track.indeterminate && track.visible
                    from: -runner.width; to: track.width
                    duration: 1200; loops: Animation.Infinite
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            AppText {
                objectName: "update-downloaded"
                Layout.fillWidth: true
                text: root.model.downloadedText
                size: 13; weight: 700
                color: root.pal.textSecondary
            }
            AppText {
                objectName: "update-speed"
                visible: text !== ""
                text: root.model.speedText
                size: 13; weight: 700
                color: root.pal.textSecondary
            }
        }

        AppText {
            objectName: "update-eta"
            visible: text !== ""
            text: root.model.etaText
            size: 13; weight: 700
            color: root.pal.textSecondary
        }

        AppText {
            objectName: "update-error"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.model.errorText
            wrapMode: Text.WordWrap
            size: 13; weight: 800
            color: root.pal.accent
        }
    }
}
