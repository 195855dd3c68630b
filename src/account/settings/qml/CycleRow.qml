import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui

// "Cycle": the automatic refresh's minutes, present while Auto Update is on; it
// comes and goes over 180 ms. Only digits stay in the field.
Item {
    id: root
    property var account: null
    readonly property bool shown: account && account.autoUpdateServers
    readonly property var pal: Theme.palette

    objectName: "settings-cycle"
    visible: opacity > 0
    opacity: shown ? 1 : 0
    implicitHeight: shown ? row.implicitHeight + 16 : 0
    clip: true
    Behavior on opacity { NumberAnimation { duration: 180; easing.type: root.shown ? Easing.OutCubic : Easing.InCubic } }

    RowLayout {
        id: row
        x: 52
        width: parent.width - 52 - 16
        y: 4
        spacing: 10
        AppText {
            Layout.fillWidth: true
            text: Texts.text("settingsCycle")
            size: 14; weight: 500
            color: root.pal.text
        }
        TextField {
            id: field
            objectName: "settings-cycle-input"
            Layout.preferredWidth: 96
            text: root.account ? root.account.cycleText : ""
            placeholderText: "660"
            horizontalAlignment: TextInput.AlignRight
            font.family: Theme.appFamily
            font.pixelSize: 14
            font.weight: Font.Bold
            color: root.pal.text
            placeholderTextColor: root.pal.hintText
            selectByMouse: true
            Accessible.name: Texts.text("settingsCycle")
            background: Rectangle {
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: field.activeFocus ? "#D41835" : root.pal.border
            }
            // The state answers the digits and tells the binding above, which
            // rewrites the field when something was removed.
            onTextEdited: {
                const typed = text
                if (root.account.cycleEdited(typed) !== typed)
                    cursorPosition = text.length
            }
        }
        AppText {
            text: Texts.text("settingsMinutes")
            size: 13
            color: root.pal.textSecondary
        }
    }
}
