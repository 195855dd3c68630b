import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui

// The account card's reload: a 40 x 40 rounded square with a brand border. While
// busy it takes no taps and its dimmed icon turns, one turn per 900 ms; when busy
// ends the icon finishes its turn, slowing down, and rests at its start.
ClickRegion {
    id: root
    property bool dark: Theme.dark
    property bool busy: false
    property var tapAction: null
    readonly property var pal: Theme.paletteFor(dark)

    radius: 14
    action: busy ? null : tapAction
    Accessible.name: Texts.text("reload")
    ToolTip.visible: hovered
    ToolTip.text: busy ? Texts.text("settingsReloading") : Texts.text("reload")
    ToolTip.delay: 500

    onBusyChanged: {
        if (busy) {
            finish.stop()
            spin.from = icon.rotation % 360
            spin.to = spin.from + 360
            spin.start()
        } else if (spin.running) {
            spin.stop()
            finish.from = icon.rotation % 360
            finish.start()
        }
    }
    Component.onCompleted: if (busy) spin.start()

    Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 14
        color: "transparent"
        border.width: 1
        border.color: root.pal.accent
        SettingsIcon {
            id: icon
            objectName: "settings-reload-icon"
            anchors.centerIn: parent
            name: "refresh"
            size: 21
            color: root.pal.accent
            opacity: root.busy ? 0.6 : 1
        }
    }
    NumberAnimation {
        id: spin
        target: icon
        property: "rotation"
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
    }
    NumberAnimation {
        id: finish
        target: icon
        property: "rotation"
        to: 360
        duration: 500
        easing.type: Easing.OutCubic
        onFinished: icon.rotation = 0
    }
}
