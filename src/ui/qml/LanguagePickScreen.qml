pragma ComponentBehavior: Bound
import QtQuick
import Quolva.Ui

// The language choice of the first start. Nothing is stored until Continue.
FirstRunLayout {
    id: root
    property string selectedCode: FirstRun.initialLanguageCode()
    readonly property var pal: Theme.palette

    objectName: "language-screen"
    // Continue, the screen's main action, takes the keyboard focus.
    property Item firstFocus: continueButton

    BrandLogo {
        anchors.horizontalCenter: parent.horizontalCenter
        kind: "tile"; size: 84; radius: 24
    }
    Item { width: 1; height: 18 }
    AppText {
        objectName: "language-title"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Texts.text("selectLanguage")
        weight: 800; size: 24; lineHeightFactor: 1.1
        color: root.pal.text
        wrapMode: Text.WordWrap
    }
    Item { width: 1; height: 6 }
    AppText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Texts.text("selectLanguageHint")
        weight: 500; size: 13
        color: root.pal.textSecondary
        wrapMode: Text.WordWrap
    }
    Item { width: 1; height: 24 }
    Repeater {
        model: FirstRun.languages
        Column {
            id: choice
            required property var modelData
            readonly property bool selected: root.selectedCode === modelData.code
            width: parent.width
            SurfaceCard {
                objectName: "language-tile-" + choice.modelData.code
                Accessible.name: choice.modelData.name
                Accessible.checkable: true
                Accessible.checked: choice.selected
                width: parent.width
                leftPadding: 18; rightPadding: 18; topPadding: 16; bottomPadding: 16
                fill: choice.selected ? root.pal.redTint : "transparent"
                borderColor: choice.selected ? "#D41835" : "transparent"
                shadow: !choice.selected
                action: () => root.selectedCode = choice.modelData.code
                // The names, and the choice's dot centred beside them.
                Item {
                    width: parent.width
                    implicitHeight: Math.max(names.implicitHeight, dot.height)
                    height: implicitHeight
                    Column {
                        id: names
                        width: parent.width - dot.width
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        AppText {
                            objectName: "language-name-" + choice.modelData.code
                            width: parent.width
                            font.family: Theme.languageNamesFamily
                            text: choice.modelData.name
                            weight: 700; size: 15
                            color: root.pal.text
                        }
                        AppText { width: parent.width; text: choice.modelData.secondLine; weight: 500; size: 13; color: root.pal.textSecondary }
                    }
                    Rectangle {
                        id: dot
                        objectName: "language-dot-" + choice.modelData.code
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        radius: 11
                        color: choice.selected ? "#D41835" : "transparent"
                        border.width: 2
                        border.color: choice.selected ? "#D41835" : "#98A2B3"
                        Rectangle {
                            visible: choice.selected
                            anchors.centerIn: parent
                            width: 8; height: 8; radius: 4
                            color: "white"
                        }
                    }
                }
            }
            Item { width: 1; height: 12 }
        }
    }

    footer: [
        BrandButton {
            id: continueButton
            objectName: "language-continue"
            width: parent.width
            text: Texts.text("continueBtn")
            action: () => FirstRun.confirmLanguage(root.selectedCode)
        },
        Item { width: 1; height: 10 },
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Texts.text("canChangeLater")
            weight: 500; size: 12
            color: root.pal.textSecondary
            wrapMode: Text.WordWrap
        }
    ]
}
