import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// One plan of the plan sheet: name, price per month and "Monthly Renewal"; the
// selected card is pink with a red border and a check.
Item {
    id: root
    property string name: ""
    property string priceText: ""
    property bool selected: false
    property bool dark: Theme.dark
    property var action: null
    readonly property var pal: Theme.paletteFor(dark)

    implicitWidth: region.implicitWidth
    implicitHeight: region.implicitHeight + 12
    Accessible.name: name

    ClickRegion {
        id: region
        objectName: root.objectName.length > 0 ? root.objectName + "-tap" : ""
        width: parent.width
        radius: 24
        action: root.action
        Accessible.name: root.name + " " + root.priceText

        Rectangle {
            id: frame
            implicitWidth: content.implicitWidth + 32
            implicitHeight: content.implicitHeight + 30
            radius: 24
            color: root.selected ? (root.dark ? Qt.rgba(0xD4 / 255, 0x18 / 255, 0x35 / 255, 0.10) : "#FCEEF0")
                                 : (root.dark ? "#162137" : "white")
            border.width: root.selected ? 1.8 : 1.2
            border.color: root.selected ? "#D41835" : root.pal.border
            Behavior on color { ColorAnimation { duration: 160 } }
            Behavior on border.color { ColorAnimation { duration: 160 } }
            Shadows {
                shadows: Theme.brandCardShadows(root.dark)
                radius: 24
                opacity: root.selected ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 160 } }
            }

            ColumnLayout {
                id: content
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 16
                anchors.bottomMargin: 14
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    AppText {
                        objectName: root.objectName.length > 0 ? root.objectName + "-name" : ""
                        Layout.fillWidth: true
                        text: root.name
                        weight: 900; size: 20
                        color: root.pal.text
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Icon {
                        objectName: root.objectName.length > 0 ? root.objectName + "-check" : ""
                        visible: root.selected
                        name: "checkCircle"; size: 24; color: root.pal.accent
                    }
                }
                RowLayout {
                    Layout.topMargin: 8
                    spacing: 5
                    MonoText {
                        objectName: root.objectName.length > 0 ? root.objectName + "-price" : ""
                        Layout.alignment: Qt.AlignBottom
                        text: root.priceText
                        size: 26; weight: 800
                        color: root.pal.accent
                    }
                    AppText {
                        Layout.alignment: Qt.AlignBottom
                        bottomPadding: 3
                        text: Texts.text("payPerMonth")
                        weight: 500; size: 13
                        color: root.pal.textSecondary
                    }
                }
                AppText {
                    Layout.topMargin: 6
                    text: Texts.text("switchPlanMonthly")
                    weight: 700; size: 13
                    color: root.pal.textSecondary
                }
            }
        }
    }
}
