pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Account

// "24/7 Support": the four support channels. A tap closes the sheet first, then
// opens the channel (the hotline opens the number picker) for `opener`.
SheetFrame {
    id: root
    objectName: "contact-sheet"
    // The screen that opened the sheet: it shows the toast of a link that cannot be opened.
    property QtObject opener: null
    readonly property real barrierOpacity: 0.45

    title: Texts.text("contactTitle")
    subtitle: Texts.text("contactSubtitle")
    scrollable: true
    Accessible.name: title
    firstFocus: channels.count > 0 ? channels.itemAt(0) : null

    Column {
        id: tiles
        width: parent.width
        bottomPadding: 12
        Repeater {
            id: channels
            model: ContactSupport.channels
            CardTile {
                required property var modelData
                objectName: "contact-" + modelData.key
                width: tiles.width
                accent: modelData.accent
                icon: modelData.icon
                title: Texts.text(modelData.titleKey)
                subtitle: Texts.text(modelData.subtitleKey)
                dark: root.dark
                action: () => ContactSupport.chooseChannel(modelData.key, root, root.opener)
            }
        }
    }
}
