import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui

// The sudo password dialog of the privileged launcher: a card centred over the modal
// barrier. `dialog` (a SudoPasswordDialog) holds the texts, the entered password,
// the error line and the busy flag, and takes the two actions; it closes this page
// itself. A tap beside the card does not close it.
Item {
    id: root
    property QtObject dialog: null
    readonly property bool busy: dialog ? dialog.busy : false
    readonly property string errorText: dialog ? dialog.errorText : ""
    readonly property bool dark: Theme.dark
    readonly property var pal: Theme.palette
    readonly property alias field: field

    objectName: "sudo-dialog"
    implicitWidth: card.width
    implicitHeight: card.height
    width: parent ? parent.width : implicitWidth
    height: parent ? parent.height : implicitHeight

    function submit() {
        if (root.dialog && !root.busy)
            root.dialog.submit()
    }
    function cancel() {
        if (root.dialog && !root.busy)
            root.dialog.cancel()
    }

    // Taps beside the card land here, not on the barrier that would close the page.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Connections {
        target: root.dialog
        // A wrong password: the field keeps its text and the focus for another try.
        function onErrorTextChanged() {
            if (root.errorText !== "")
                field.forceActiveFocus()
        }
        // Closed: the page fades out without the password in it.
        function onClosed() {
            field.clear()
        }
    }

    Rectangle {
        id: card
        objectName: "sudo-card"
        anchors.centerIn: parent
        width: Math.min(400, root.width - 48)
        height: column.implicitHeight + 48
        color: root.dark ? "#162137" : "white"
        border.width: 1
        border.color: root.dark ? "#232E45" : "#DEE2E8"
        radius: 28
        Shadows {
            shadows: [{ color: Qt.rgba(0, 0, 0, root.dark ? 0.24 : 0.10), dx: 0, dy: 16, blur: 30, spread: 0 }]
            radius: 28
        }
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 0

            AppText {
                objectName: "sudo-title"
                Layout.fillWidth: true
                text: root.dialog ? root.dialog.title : ""
                color: root.pal.text
                size: 19; weight: 800; lineHeightFactor: 1.15
                wrapMode: Text.WordWrap
            }
            Item { Layout.preferredHeight: 10 }
            AppText {
                objectName: "sudo-body"
                Layout.fillWidth: true
                text: root.dialog ? root.dialog.body : ""
                color: root.pal.messageText
                size: 14.5; weight: 500; lineHeightFactor: 1.45
                wrapMode: Text.WordWrap
            }
            Item { Layout.preferredHeight: 18 }

            // The password field: a lock, then the obscured input.
            Rectangle {
                id: fieldBox
                Layout.fillWidth: true
                Layout.preferredHeight: 54
                radius: 16
                readonly property bool failed: root.errorText !== ""
                color: failed ? root.pal.redTint : (root.dark ? "#0F192C" : "#F4F6F9")
                border.width: failed || field.activeFocus ? 1.5 : 1
                border.color: failed ? root.pal.accent
                                     : field.activeFocus ? Qt.rgba(root.pal.accent.r, root.pal.accent.g, root.pal.accent.b, 0.55)
                                                         : (root.dark ? "#2A3650" : "#DEE2E8")
                LockIcon {
                    id: lock
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    size: 20
                    color: field.activeFocus ? root.pal.accent : root.pal.textSecondary
                }
                TextField {
                    id: field
                    objectName: "sudo-password"
                    anchors.left: lock.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    height: 40
                    padding: 0
                    leftPadding: 0
                    rightPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    background: null
                    color: root.pal.text
                    selectionColor: Qt.rgba(0.83, 0.09, 0.21, 0.30)
                    selectedTextColor: root.pal.text
                    placeholderText: root.dialog ? root.dialog.hint : ""
                    placeholderTextColor: root.pal.hintText
                    font.family: Theme.appFamily
                    font.pixelSize: 16
                    font.weight: 600
                    echoMode: TextInput.Password
                    passwordCharacter: "\u2022"
                    passwordMaskDelay: 0
                    inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                      | Qt.ImhNoAutoUppercase
                    // The password being checked stays as it is until the answer.
                    readOnly: root.busy
                    selectByMouse: true
                    Accessible.name: root.dialog ? root.dialog.hint : ""
                    Accessible.description: root.errorText
                    onTextEdited: if (root.dialog) root.dialog.text = text
                    onAccepted: root.submit()
                }
            }
            Item {
                visible: root.errorText !== ""
                Layout.preferredHeight: 8
            }
            AppText {
                objectName: "sudo-error"
                visible: root.errorText !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 4
                text: root.errorText
                color: root.pal.accent
                size: 13; weight: 800
                wrapMode: Text.WordWrap
            }
            Item { Layout.preferredHeight: 12 }
            AppText {
                objectName: "sudo-notice"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                text: root.dialog ? root.dialog.notice : ""
                color: root.pal.textSecondary
                size: 12; weight: 500; lineHeightFactor: 1.4
                wrapMode: Text.WordWrap
            }
            Item { Layout.preferredHeight: 16 }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ClickRegion {
                    id: cancelButton
                    objectName: "sudo-cancel"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 48
                    radius: 24
                    enabled: !root.busy
                    action: () => root.cancel()
                    Accessible.name: label.text
                    Rectangle {
                        radius: 24
                        color: cancelButton.pressed ? (root.dark ? "#2A3650" : "#E4E8EE")
                                                    : (cancelButton.hovered ? (root.dark ? "#222E47" : "#EDF0F4")
                                                                            : (root.dark ? "#1C2740" : "#F4F6F9"))
                        border.width: 1
                        border.color: root.dark ? "#2A3650" : "#DEE2E8"
                        opacity: cancelButton.enabled ? 1 : 0.6
                        AppText {
                            id: label
                            anchors.centerIn: parent
                            text: root.dialog ? root.dialog.cancelText : ""
                            color: root.pal.text
                            size: 16; weight: 700
                        }
                    }
                }
                ClickRegion {
                    id: allowButton
                    objectName: "sudo-allow"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 48
                    radius: 24
                    enabled: !root.busy
                    action: () => root.submit()
                    Accessible.name: allowLabel.text
                    Rectangle {
                        radius: 24
                        color: "#D41835"
                        opacity: allowButton.enabled ? 1 : 0.75
                        Shadows {
                            shadows: [{ color: Qt.rgba(0xD4 / 255, 0x18 / 255, 0x35 / 255, 0.30), dx: 0, dy: 10, blur: 22, spread: 0 }]
                            radius: 24
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: "white"
                            opacity: allowButton.pressed ? 0.14 : (allowButton.hovered ? 0.06 : 0)
                        }
                        AppText {
                            id: allowLabel
                            objectName: "sudo-allow-label"
                            anchors.centerIn: parent
                            visible: !root.busy
                            text: root.dialog ? root.dialog.allowText : ""
                            color: "white"
                            size: 16; weight: 800; spacing: 0.5
                        }
                        Spinner {
                            objectName: "sudo-allow-ring"
                            anchors.centerIn: parent
                            visible: root.busy
                            width: 22
                            height: 22
                            strokeWidth: 2.5
                            color: "white"
                        }
                    }
                }
            }
        }
    }

    Component.onCompleted: field.forceActiveFocus()

    component LockIcon: Item {
        id: icon
        property color color: "#5E697D"
        property real size: 24
        implicitWidth: size
        implicitHeight: size
        width: size
        height: size
        VectorIcon {
            anchors.fill: parent
            color: icon.color
            strokeWidth: 2
            path: "M7.5 10.5 L7.5 7.5 A4.5 4.5 0 0 1 16.5 7.5 L16.5 10.5 "
                  + "M7 10.5 L17 10.5 A2 2 0 0 1 19 12.5 L19 18.5 A2 2 0 0 1 17 20.5 "
                  + "L7 20.5 A2 2 0 0 1 5 18.5 L5 12.5 A2 2 0 0 1 7 10.5 Z "
                  + "M12 14.5 L12 16.5"
        }
    }
}
