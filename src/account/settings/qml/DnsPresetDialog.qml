pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// "Select DNS": the four presets with the stored one checked, as a modal page.
// A tap on a preset stores it (the settings screen's state closes the dialog);
// "Close" closes it.
Item {
    id: root
    property var settings: null
    readonly property bool dark: Theme.dark
    readonly property var pal: Theme.palette

    objectName: "settings-dns-dialog"
    width: parent ? parent.width : 440
    height: parent ? parent.height : 420
    focus: true
    // The stored preset takes the keyboard focus when the dialog opens.
    property Item firstFocus: {
        for (let i = 0; i < presets.count; ++i) {
            const preset = presets.itemAt(i)
            if (preset && preset.current)
                return preset
        }
        return presets.count > 0 ? presets.itemAt(0) : null
    }
    Keys.onEscapePressed: Navigator.popSafely(root)

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 48)
        height: column.implicitHeight + 40
        radius: 24
        color: root.dark ? "#162137" : "white"
        border.width: 1
        border.color: root.pal.border
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 4
            AppText {
                Layout.fillWidth: true
                Layout.leftMargin: 6
                Layout.bottomMargin: 8
                text: Texts.text("dnsSelect")
                size: 20; weight: 800
                color: root.pal.text
            }
            Repeater {
                id: presets
                model: root.settings ? root.settings.dnsPresets : []
                delegate: ClickRegion {
                    id: item
                    required property var modelData
                    readonly property bool current: root.settings && root.settings.dnsPreset === modelData.value
                    objectName: "settings-dns-preset-" + modelData.value
                    Layout.fillWidth: true
                    radius: 14
                    action: () => root.settings.chooseDnsPreset(item.modelData.value, root)
                    Accessible.name: modelData.label
                    Accessible.checked: current
                    Rectangle {
                        implicitHeight: texts.implicitHeight + 16
                        radius: 14
                        color: item.hovered ? root.pal.switchTrackOff : "transparent"
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                            spacing: 10
                            ColumnLayout {
                                id: texts
                                Layout.fillWidth: true
                                spacing: 2
                                AppText {
                                    Layout.fillWidth: true
                                    text: item.modelData.label
                                    size: 15; weight: 700
                                    color: root.pal.text
                                }
                                AppText {
                                    Layout.fillWidth: true
                                    text: item.modelData.note
                                    size: 13
                                    color: root.pal.textSecondary
                                    wrapMode: Text.WordWrap
                                }
                            }
                            Icon {
                                objectName: "settings-dns-check-" + item.modelData.value
                                visible: item.current
                                name: "checkCircle"
                                size: 22
                                color: root.pal.accent
                            }
                        }
                    }
                }
            }
            ClickRegion {
                id: close
                objectName: "settings-dns-close"
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 6
                radius: 12
                action: () => Navigator.popSafely(root)
                Accessible.name: Texts.text("close")
                Rectangle {
                    implicitWidth: closeText.implicitWidth + 28
                    implicitHeight: 38
                    radius: 12
                    color: close.hovered ? root.pal.switchTrackOff : "transparent"
                    AppText {
                        id: closeText
                        anchors.centerIn: parent
                        text: Texts.text("close")
                        size: 15; weight: 800
                        color: root.pal.accent
                    }
                }
            }
        }
    }
}
