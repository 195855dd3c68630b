pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Account

// "Select Hotline Number": one row per support number with its country's flag; a
// tap closes the picker and dials the number.
SheetFrame {
    id: root
    objectName: "hotline-sheet"
    property QtObject opener: null
    readonly property real barrierOpacity: 0.45

    title: Texts.text("contactSelectHotline")
    scrollable: true
    Accessible.name: title
    firstFocus: hotlines.count > 0 ? cardOf(hotlines.itemAt(0)) : null
    function cardOf(row) { return row ? row.card : null }

    Column {
        id: numbers
        width: parent.width
        bottomPadding: 12
        Repeater {
            id: hotlines
            model: ContactSupport.hotlines
            Item {
                id: row
                required property var modelData
                required property int index
                readonly property alias card: card
                width: numbers.width
                implicitHeight: card.implicitHeight + 10
                height: implicitHeight
                SurfaceCard {
                    id: card
                    objectName: "hotline-number-" + row.index
                    width: parent.width
                    leftPadding: 14; rightPadding: 14; topPadding: 12; bottomPadding: 12
                    shadow: true
                    dark: root.dark
                    Accessible.name: row.modelData.display
                    action: () => ContactSupport.chooseHotline(row.index, root, root.opener)
                    RowLayout {
                        width: parent.width
                        spacing: 12
                        Item {
                            Layout.preferredWidth: 30
                            Layout.preferredHeight: 22
                            RoundFlagImage {
                                id: flag
                                objectName: "hotline-flag-" + row.index
                                anchors.fill: parent
                                code: row.modelData.flag
                                cornerRadius: 4
                            }
                            // Without a picture: the country code on a plain ground.
                            Rectangle {
                                anchors.fill: parent
                                radius: 4
                                visible: !flag.loaded
                                color: root.pal.border
                                AppText {
                                    anchors.centerIn: parent
                                    text: row.modelData.flag
                                    weight: 700; size: 10
                                    color: root.pal.textSecondary
                                }
                            }
                        }
                        AppText {
                            objectName: "hotline-number-" + row.index + "-text"
                            Layout.fillWidth: true
                            text: row.modelData.display
                            weight: 700; size: 15
                            color: root.pal.text
                            elide: Text.ElideRight
                        }
                        Icon { name: "phone"; size: 20; color: "#12A15E" }
                    }
                }
            }
        }
    }
}
