import QtQuick
import QtQuick.Controls.Basic
import Quolva.Ui
import Quolva.Nodes

// The servers screen: pick a server, or a load-balancing profile when balanceMode
// is on. Opened by the dashboard with initialIndex and balanceMode; a tap stores
// the choice and closes the page with its index,
// the back button closes it without one.
Rectangle {
    id: root
    property int initialIndex: 0
    property bool balanceMode: false
    readonly property alias model: servers
    readonly property bool dark: Theme.dark
    readonly property var pal: Theme.palette

    objectName: "servers-screen"
    color: pal.page
    // The search field takes the keyboard focus when the screen opens.
    property Item firstFocus: searchInput

    ServersModel {
        id: servers
        initialIndex: root.initialIndex
        balanceMode: root.balanceMode
        screen: root
    }

    Keys.onEscapePressed: Navigator.popSafely(root)
    Component.onCompleted: servers.start()
    Component.onDestruction: servers.dispose()

    // 16 from the window's sides; on a wide window a centred column.
    Item {
        id: column
        objectName: "page-column"
        width: ContentWidths.fit(parent.width - 32, ContentWidths.regular)
        height: parent.height
        x: (parent.width - width) / 2

        Item {
            id: header
            y: 14
            width: parent.width
            height: 48

            ClickRegion {
                id: back
                objectName: "servers-back"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 22
                action: () => Navigator.popSafely(root)
                Accessible.name: Texts.text("accessBack")
                Rectangle {
                    anchors.fill: parent
                    radius: 22
                    color: back.pressed ? root.pal.border : (back.hovered ? root.pal.switchTrackOff : "transparent")
                    Icon {
                        anchors.centerIn: parent
                        name: "arrowBack"
                        size: 24
                        color: root.pal.text
                    }
                }
            }
            AppText {
                objectName: "servers-title"
                anchors.left: back.right
                anchors.leftMargin: 8
                anchors.right: refresh.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                text: root.balanceMode ? Texts.text("serverLoadBalancing", [servers.serverCount])
                                       : Texts.text("serverLocation")
                size: 18; weight: 800
                color: root.pal.text
                elide: Text.ElideRight
            }
            ClickRegion {
                id: refresh
                objectName: "servers-refresh"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 22
                action: () => servers.refresh()
                Accessible.name: servers.busy ? Texts.text("accessRefreshingServers") : Texts.text("accessRefreshServers")
                Rectangle {
                    anchors.fill: parent
                    radius: 22
                    color: servers.busy ? root.pal.refreshTint
                                        : (refresh.pressed ? root.pal.border : (refresh.hovered ? root.pal.switchTrackOff : "transparent"))
                    ServersIcon {
                        objectName: "servers-refresh-icon"
                        anchors.centerIn: parent
                        name: servers.busy ? "hourglass" : "refresh"
                        size: 22
                        color: servers.busy ? root.pal.accent : root.pal.text
                    }
                }
            }
        }

        Rectangle {
            id: search
            anchors.top: header.bottom
            anchors.topMargin: 12
            width: parent.width
            height: 50
            radius: 16
            color: root.pal.card
            border.width: searchInput.activeFocus ? 1.5 : 1
            border.color: searchInput.activeFocus ? root.pal.accent : root.pal.border

            ServersIcon {
                id: searchIcon
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 20
                color: root.pal.textSecondary
            }
            TextField {
                id: searchInput
                objectName: "servers-search"
                anchors.left: searchIcon.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                height: 40
                padding: 0
                background: null
                verticalAlignment: TextInput.AlignVCenter
                color: root.pal.text
                selectionColor: Qt.rgba(0.83, 0.09, 0.21, 0.30)
                selectedTextColor: root.pal.text
                placeholderText: root.balanceMode ? Texts.text("serverSearchingBalance") : Texts.text("serverSearchingCity")
                placeholderTextColor: root.pal.hintText
                font.family: Theme.appFamily
                font.pixelSize: 15
                font.weight: 500
                selectByMouse: true
                Accessible.name: placeholderText
                onTextChanged: servers.searchText = text
            }
        }

        ListView {
            id: list
            objectName: "servers-list"
            anchors.top: search.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            spacing: 12
            model: servers
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 400
            ScrollBar.vertical: ScrollCue {}
            footer: Item { width: 1; height: 16 }

            delegate: ServerTile {
                required property var model
                readonly property int position: model.position

                objectName: "servers-row-" + position
                width: ListView.view.width
                selected: model.selected
                country: model.country
                name: model.name
                info: model.info
                subtitle: root.balanceMode ? Texts.text("serverCountLabel", [servers.serverCount]) : model.subtitle
                latency: model.latency
                status: model.status
                latencyText: model.latencyText
                dark: root.dark
                nodeMode: !root.balanceMode
                action: () => servers.select(position)
            }
        }

        AppText {
            objectName: "servers-empty"
            visible: servers.count === 0
            anchors.centerIn: list
            width: list.width
            horizontalAlignment: Text.AlignHCenter
            text: root.balanceMode ? Texts.text("serverNoBalanceFound") : Texts.text("serverNoServerFound")
            size: 15; weight: 600
            color: root.pal.textSecondary
            wrapMode: Text.WordWrap
        }
    }
}
