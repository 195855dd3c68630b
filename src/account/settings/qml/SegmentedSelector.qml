pragma ComponentBehavior: Bound
import QtQuick
import Quolva.Ui

// A pill with one chip per option; the selected one is filled brand red. A tap on
// any chip, the selected one included, calls changeAction; the selector keeps no
// choice of its own (changeAction(index)).
Rectangle {
    id: root
    property string name: ""
    property var options: []
    property int selectedIndex: 0
    property bool dark: Theme.dark
    property var changeAction: null
    readonly property var pal: Theme.paletteFor(dark)

    objectName: name
    // The gap from the track's ends to the first and last chips: a selected end chip
    // stays clear of the track's rounded end.
    readonly property real chipInset: 6
    implicitWidth: chips.implicitWidth + 2 * chipInset
    implicitHeight: 34
    radius: height / 2
    color: pal.switchTrackOff

    Row {
        id: chips
        anchors.centerIn: parent
        spacing: 0
        Repeater {
            model: root.options
            delegate: ClickRegion {
                id: chip
                required property string modelData
                required property int index
                readonly property bool selected: index === root.selectedIndex
                objectName: root.name + "-" + index
                radius: 14
                action: () => { if (typeof root.changeAction === "function") root.changeAction(chip.index) }
                Accessible.name: modelData
                Accessible.checked: selected
                Rectangle {
                    implicitWidth: Math.max(46, chipText.implicitWidth + 20)
                    implicitHeight: 16
                    radius: height / 2
                    color: chip.selected ? "#D41835" : "transparent"
                    Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutCubic } }
                    AppText {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData
                        size: 12; weight: 700
                        color: chip.selected ? "white" : root.pal.textSecondary
                        Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutCubic } }
                    }
                }
            }
        }
    }
}
