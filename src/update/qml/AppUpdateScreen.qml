pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Update

// The update screen: the new version and, for the packaged app, the download with its
// progress, the checksum check and the install; for any other install, the download page.
// A tap beside it does not close it; Close and the cross work only while nothing runs.
Item {
    id: root
    objectName: "update-screen"
    property var info: ({})
    property BeforeInstallStep beforeInstall: null
    readonly property bool barrierDismissible: false
    readonly property alias model: screenModel
    property bool dark: Theme.dark
    readonly property var pal: Theme.paletteFor(dark)
    // Asked by the navigator before a close that is not the screen's own.
    readonly property bool canLeave: screenModel.canClose
    // The download (or the download page) takes the keyboard focus.
    readonly property Item firstFocus: mainButton

    Accessible.name: Texts.text("appUpdateTitle")

    // Escape is the Close button: only while nothing runs.
    function escapePressed() { screenModel.close() }

    AppUpdateScreenModel {
        id: screenModel
        info: root.info
        beforeInstall: root.beforeInstall
        onCloseRequested: Navigator.popSafely(root)
    }

    Rectangle {
        id: panel
        objectName: "update-panel"
        // 16 from the window's sides and 18 from its top; on a wide window a centred
        // column of 560.
        width: Math.min(parent.width - 32, 560)
        x: (parent.width - width) / 2
        y: 18
        height: Math.min(implicitHeight, parent.height - 36)
        implicitHeight: column.implicitHeight + 34
        radius: 26
        color: root.dark ? root.pal.page : "white"
        Shadows { shadows: Theme.cardShadows(root.dark); radius: 26 }
        // Taps on the panel stay on the panel.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            anchors.topMargin: 18
            anchors.bottomMargin: 16
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppText {
                    objectName: "update-title"
                    Layout.fillWidth: true
                    text: Texts.text("appUpdateTitle")
                    size: 22; weight: 900
                    color: root.pal.text
                    wrapMode: Text.WordWrap
                }
                ClickRegion {
                    objectName: "update-close-icon"
                    Accessible.name: Texts.text("appUpdateClose")
                    radius: 22
                    enabled: screenModel.canClose
                    action: () => screenModel.close()
                    Rectangle {
                        implicitWidth: 44
                        implicitHeight: 44
                        radius: 22
                        color: root.pal.card
                        border.width: 1
                        border.color: root.pal.border
                        opacity: screenModel.canClose ? 1 : 0.45
                        Icon { anchors.centerIn: parent; name: "close"; size: 22; color: root.pal.text }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: infoColumn.implicitHeight + 28
                radius: 18
                color: root.dark ? "#162137" : "#F9FAFB"
                border.width: 1
                border.color: root.pal.border
                ColumnLayout {
                    id: infoColumn
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 6
                    AppText {
                        objectName: "update-version"
                        Layout.fillWidth: true
                        text: screenModel.versionText
                        size: 16; weight: 800
                        color: root.pal.text
                        wrapMode: Text.WordWrap
                    }
                    AppText {
                        objectName: "update-description"
                        Layout.fillWidth: true
                        text: screenModel.descriptionText
                        size: 14; weight: 700
                        color: root.pal.textSecondary
                        wrapMode: Text.WordWrap
                    }
                }
            }

            AppText {
                objectName: "update-manual-error"
                Layout.fillWidth: true
                visible: !screenModel.installer && text !== ""
                text: screenModel.errorText
                wrapMode: Text.WordWrap
                size: 13; weight: 800
                color: root.pal.accent
            }

            UpdateProgressBox {
                Layout.fillWidth: true
                visible: screenModel.installer
                model: screenModel
                pal: root.pal
                dark: root.dark
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                UpdateButton {
                    objectName: "update-close"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: Texts.text("appUpdateClose")
                    fill: "transparent"
                    labelColor: root.pal.text
                    outline: root.pal.border
                    active: screenModel.canClose
                    action: () => screenModel.close()
                }
                UpdateButton {
                    id: mainButton
                    objectName: "update-main"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: screenModel.mainButtonText
                    active: screenModel.mainButtonEnabled
                    action: () => screenModel.pressMainButton()
                }
            }

            UpdateButton {
                objectName: "update-retry"
                Layout.fillWidth: true
                visible: screenModel.showRetry
                label: Texts.text("appUpdateRetry")
                fill: root.dark ? "#344054" : "#1D2939"
                action: () => screenModel.pressRetry()
            }

            UpdateButton {
                objectName: "update-install"
                Layout.fillWidth: true
                visible: screenModel.showInstall
                boxHeight: 54
                label: Texts.text("appUpdateInstallBtn")
                fill: root.pal.brandRed
                action: () => screenModel.pressInstall()
            }

            ClickRegion {
                objectName: "update-cancel"
                Layout.alignment: Qt.AlignHCenter
                visible: screenModel.downloading
                radius: 12
                Accessible.name: Texts.text("appUpdateCancelDownload")
                action: () => screenModel.cancelDownload()
                AppText {
                    leftPadding: 12; rightPadding: 12; topPadding: 6; bottomPadding: 6
                    text: Texts.text("appUpdateCancelDownload")
                    size: 14; weight: 700
                    color: root.pal.textSecondary
                }
            }
        }
    }
}
