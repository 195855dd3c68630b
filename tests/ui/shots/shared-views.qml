import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// A gallery of the shared views.
Rectangle {
    width: 420
    height: 1180
    color: Theme.palette.page
    property int settleMs: 1200

    Column {
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 14

        Row {
            spacing: 16
            BrandLogo { kind: "tile"; size: 84; radius: 24 }
            AuthHeaderLogo {}
            BrandLogo { kind: "bare"; size: 96 }
            BrandLogo { kind: "tile"; size: 22 }
            BrandLogo { kind: "bare"; size: 22 }
        }
        Row {
            spacing: 16
            BrandLogo { kind: "horizontal"; logoHeight: 28 }
            BrandLogo { kind: "stacked"; logoWidth: 110 }
        }
        Row {
            spacing: 10
            BrandConnectSwitch { value: false; changeAction: v => {} ; scale: 0.62; transformOrigin: Item.TopLeft; width: 115; height: 66 }
            BrandConnectSwitch { value: true; changeAction: v => {}; scale: 0.62; transformOrigin: Item.TopLeft; width: 115; height: 66 }
            BrandConnectSwitch { value: false; busy: true; scale: 0.62; transformOrigin: Item.TopLeft; width: 115; height: 66 }
        }
        Row {
            spacing: 8
            RefreshActionButton { tooltip: "idle" }
            RefreshActionButton { id: busyButton; tooltip: "busy"; refreshAction: () => new Promise(() => {}) }
            RefreshActionButton { id: okButton; tooltip: "success"; refreshAction: () => true }
            RefreshActionButton { id: failButton; tooltip: "failure"; refreshAction: () => { throw new Error("x") } }
            Component.onCompleted: { busyButton.press(); okButton.press(); failButton.press() }
        }
        TickRulerPainter { width: parent.width; height: 14 }
        SurfaceCard {
            width: parent.width
            padding: 16
            shadow: true
            AppText { text: "SurfaceCard"; weight: 700; size: 15; color: Theme.palette.text }
        }
        CardTile {
            width: parent.width
            icon: "info"
            title: "CardTile"
            subtitle: "A subtitle long enough to need two lines of text in this tile, and then still more words so that it is cut"
            action: () => {}
        }
        StatRow {
            width: parent.width
            items: [{ value: "12.4 GB", label: "DATA USED" }, { value: "30", label: "DAYS LEFT" }, { value: "5", label: "DEVICES" }]
        }
        Row {
            spacing: 8
            BadgeChip { label: "Premium"; badgeStyle: "outline"; tone: "#D41835" }
            BadgeChip { label: "Premium"; badgeStyle: "tint"; tone: "#D41835" }
            BadgeChip { label: "Linux"; badgeStyle: "tint"; tone: "#12A15E" }
            BadgeChip { label: "direct"; badgeStyle: "outline"; tone: "#5E697D" }
        }
        Row {
            spacing: 12
            Repeater {
                model: ["close", "info", "check", "checkCircle", "chevronRight", "download", "priorityHigh", "errorOutline", "arrowBack"]
                Icon { name: modelData; size: 24; color: Theme.palette.text }
            }
        }
        Row {
            spacing: 16
            Spinner { color: "#D41835" }
            AppText { text: "BeVietnamPro 800 · Tiếng Việt · 中文"; weight: 800; size: 15; color: Theme.palette.text }
        }
        Row {
            spacing: 16
            MonoText { text: "IBMPlexMono 0123456789"; size: 15; color: Theme.palette.text }
            AppText { text: "Italic"; font.italic: true; weight: 300; size: 15; color: Theme.palette.text }
        }
        Rectangle {
            width: parent.width
            height: 220
            color: "black"
            clip: true
            Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35) }
            SheetFrame {
                width: parent.width
                anchors.bottom: parent.bottom
                title: "SheetFrame"
                subtitle: "A subtitle"
                AppText { text: "Body of the sheet"; size: 15; color: Theme.palette.text }
                footer: Component { BrandButton { text: "Footer"; width: parent ? parent.width : 100 } }
            }
        }
    }
}
