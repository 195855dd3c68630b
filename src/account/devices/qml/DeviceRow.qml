import QtQuick

// One device of the list: from 880 px on the one-line layout, narrower the
// column. Only the shown layout carries the row's object names.
Item {
    id: root
    // A row map of DevicesState.rows.
    property var row: ({})
    property var removeAction: null
    property var copyAction: null
    readonly property bool wide: width >= 880
    readonly property string prefix: "devices-row-" + (row.id !== undefined ? row.id : "")

    objectName: prefix
    implicitHeight: (wide ? wideRow.implicitHeight : narrowRow.implicitHeight) + 32

    DeviceRowWide {
        id: wideRow
        x: 16
        y: 16
        width: root.width - 32
        visible: root.wide
        row: root.row
        prefix: root.wide ? root.prefix : ""
        removeAction: root.removeAction
        copyAction: root.copyAction
    }
    DeviceRowNarrow {
        id: narrowRow
        x: 16
        y: 16
        width: root.width - 32
        visible: !root.wide
        row: root.row
        prefix: root.wide ? "" : root.prefix
        removeAction: root.removeAction
        copyAction: root.copyAction
    }
}
