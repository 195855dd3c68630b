import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui

// The text field of the sign-in, registration and reset forms: a one-line input
// on a rounded card 68 high, an optional label above the input, a suffix at the
// trailing end (children of the field go there) and the error text 8 below.
Column {
    id: root
    property alias text: input.text
    property string hint: ""
    property string label: ""
    property bool obscure: false
    property string keyboardType: "text" // "text", "email" or "number" (digits only)
    property string inputAction: ""      // "next", "done" or none
    // The field that "next" moves to (past this field's own suffix buttons);
    // without one, the next control in the Tab order.
    property var nextField: null
    property string errorText: ""
    readonly property alias input: input
    default property alias suffix: suffixHolder.data
    readonly property bool dark: Theme.dark
    readonly property var pal: Theme.palette
    // The identity of the field within its form.
    readonly property string identity: "auth-field-" + hint

    signal edited(string text)
    signal submitted(string text)

    spacing: 0

    Item {
        width: root.width
        height: 68

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: root.dark ? "#162137" : "white"
            Shadows {
                shadows: Theme.cardShadows(root.dark)
                radius: 24
            }
        }
        AppText {
            id: labelText
            visible: root.label !== ""
            x: 20
            y: 11
            width: parent.width - 40
            text: root.label
            size: 12; weight: 600
            color: input.activeFocus ? root.pal.accent : root.pal.textSecondary
            elide: Text.ElideRight
        }
        TextField {
            id: input
            objectName: root.objectName + "-input"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.right: suffixHolder.left
            anchors.rightMargin: suffixHolder.width > 0 ? 6 : 20
            y: root.label !== "" ? 30 : (parent.height - height) / 2
            height: root.label !== "" ? 28 : 40
            padding: 0
            leftPadding: 0
            rightPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            horizontalAlignment: TextInput.AlignLeft
            background: null
            color: root.pal.text
            selectionColor: Qt.rgba(0.83, 0.09, 0.21, 0.30)
            selectedTextColor: root.pal.text
            placeholderText: root.hint
            placeholderTextColor: root.pal.hintText
            font.family: Theme.appFamily
            font.pixelSize: 16
            font.weight: 600
            echoMode: root.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            passwordMaskDelay: 0
            inputMethodHints: (root.keyboardType === "email" ? Qt.ImhEmailCharactersOnly
                               : root.keyboardType === "number" ? Qt.ImhDigitsOnly : Qt.ImhNone)
                              | (root.obscure ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone)
            validator: root.keyboardType === "number" ? digits : null
            selectByMouse: true
            Accessible.name: root.label !== "" ? root.label : root.hint
            Accessible.description: root.errorText
            onTextChanged: root.edited(text)
            onAccepted: {
                if (root.inputAction === "done")
                    root.submitted(text)
                else if (root.inputAction === "next")
                    (root.nextField ? root.nextField.input : nextItemInFocusChain(true)).forceActiveFocus()
            }
        }
        RegularExpressionValidator {
            id: digits
            regularExpression: /[0-9]*/
        }
        Item {
            id: suffixHolder
            anchors.right: parent.right
            anchors.rightMargin: children.length > 0 ? 10 : 0
            anchors.verticalCenter: parent.verticalCenter
            width: children.length > 0 ? childrenRect.width : 0
            height: children.length > 0 ? childrenRect.height : 0
        }
    }
    Item {
        visible: root.errorText !== ""
        width: 1
        height: 8
    }
    AppText {
        objectName: root.objectName + "-error"
        visible: root.errorText !== ""
        x: 16
        width: root.width - 32
        text: root.errorText
        size: 13; weight: 800
        color: root.pal.accent
        wrapMode: Text.WordWrap
    }
}
