pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Routing

// The new rule's matcher and value, as a modal page. It closes with
// {matcher, value} when the value is accepted, with nothing on Cancel, Escape or
// a tap beside it.
Item {
    id: root
    readonly property AddRuleForm form: AddRuleForm {}
    readonly property bool dark: Theme.dark
    readonly property var pal: Theme.palette

    objectName: "routing-add-dialog"
    width: parent ? parent.width : 440
    height: parent ? parent.height : 420
    focus: true
    Keys.onEscapePressed: Navigator.popSafely(root)

    function submit() {
        const rule = form.submit(input.text)
        if (rule)
            Navigator.pop(rule)
    }

    Component.onCompleted: input.forceActiveFocus()

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(440, root.width - 48)
        height: column.implicitHeight + 48
        radius: 24
        color: root.dark ? "#162137" : "white"
        border.width: 1
        border.color: root.pal.border
        Shadows {
            shadows: [{ color: Qt.rgba(0, 0, 0, root.dark ? 0.24 : 0.10), dx: 0, dy: 16, blur: 30, spread: 0 }]
            radius: 24
        }
        // Taps on the card stay on the card, not on the barrier below.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 0

            AppText {
                Layout.fillWidth: true
                text: Texts.text("routingAddRule")
                size: 20; weight: 800
                color: root.pal.text
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: Texts.text("routingMatcherType")
                size: 13; weight: 600
                color: root.pal.textSecondary
            }
            Flow {
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 2
                Repeater {
                    model: root.form.matcherLabels
                    delegate: RoutingChip {
                        id: chip
                        required property string modelData
                        required property int index
                        objectName: "routing-add-matcher-" + index
                        label: modelData
                        selected: root.form.matcher === index
                        action: () => root.form.selectMatcher(chip.index)
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 12
                implicitHeight: 48
                radius: 14
                color: root.dark ? "#0F1829" : "#F6F7F9"
                border.width: input.activeFocus ? 1.5 : 1
                border.color: input.activeFocus ? "#D41835" : root.pal.border
                TextInput {
                    id: input
                    objectName: "routing-add-input"
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    font.family: Theme.monoFamily
                    font.pixelSize: 14
                    color: root.pal.text
                    selectionColor: "#D41835"
                    selectedTextColor: "white"
                    Accessible.role: Accessible.EditableText
                    Accessible.name: root.form.hint
                    EnterKey.type: Qt.EnterKeyDone
                    onAccepted: root.submit()
                    Text {
                        objectName: "routing-add-hint"
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: input.text.length === 0
                        text: root.form.hint
                        elide: Text.ElideRight
                        font.family: Theme.monoFamily
                        font.pixelSize: 13
                        color: root.pal.hintText
                    }
                }
            }
            AppText {
                objectName: "routing-add-error"
                visible: root.form.errorText.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: root.form.errorText
                size: 13; weight: 600
                color: root.pal.accent
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 18
                spacing: 12
                ClickRegion {
                    id: cancel
                    objectName: "routing-add-cancel"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 46
                    radius: 14
                    action: () => Navigator.pop()
                    Accessible.name: Texts.text("homeCancel")
                    Rectangle {
                        radius: 14
                        color: cancel.hovered ? root.pal.switchTrackOff : "transparent"
                        border.width: 1
                        border.color: root.pal.border
                        AppText {
                            anchors.centerIn: parent
                            text: Texts.text("homeCancel")
                            size: 15; weight: 800
                            color: root.pal.text
                        }
                    }
                }
                ClickRegion {
                    id: add
                    objectName: "routing-add-confirm"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 46
                    radius: 14
                    action: () => root.submit()
                    Accessible.name: Texts.text("routingAdd")
                    Rectangle {
                        radius: 14
                        color: add.pressed ? "#B3142D" : (add.hovered ? "#C2162F" : "#D41835")
                        AppText {
                            anchors.centerIn: parent
                            text: Texts.text("routingAdd")
                            size: 15; weight: 800
                            color: "white"
                        }
                    }
                }
            }
        }
    }
}
