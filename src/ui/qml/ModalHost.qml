pragma ComponentBehavior: Bound
import QtQuick
import Quolva.Ui

// The modal layer of the root view: each modal page or sheet over a barrier of
// black at 35 % (or the page's own `barrierOpacity`), fading and rising in over 220 ms.
// The top modal holds the keyboard focus (its `firstFocus` item, when it names
// one); Escape closes it with no value, like a
// tap on the barrier or its Close, unless the page takes the key itself. On close
// the focus goes back to where it was before the modal opened.
// A tap on the barrier (and Escape) closes the page unless the page sets
// `barrierDismissible` false. The second press of the double click whose first
// click opened a modal (within the double-click interval and distance of that
// first press) reaches neither the barrier nor the page.
Item {
    id: root
    anchors.fill: parent
    z: 900

    // The last press anywhere in the window, which a modal opened by its click keeps.
    property point lastPressAt: Qt.point(-1e6, -1e6)
    property real lastPressTime: 0
    // The linter knows Qt.styleHints only as a QObject.
    readonly property var styleHints: Qt.styleHints

    // Opening runs the ease-out-cubic curve; closing runs it backwards in time.
    readonly property var openCurve: [0.215, 0.61, 0.355, 1, 1, 1]
    readonly property var closeCurve: [0.645, 0, 0.785, 0.39, 1, 1]

    function openModal(url, properties, kind) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn("ModalHost:", component.errorString())
            return null
        }
        const returnFocus = Window.window ? Window.window.activeFocusItem : null
        const frame = frameComponent.createObject(root, { kind: kind, returnFocus: returnFocus })
        const page = component.createObject(frame.holder, properties)
        if (!page) {
            frame.destroy()
            return null
        }
        frame.page = page
        if (page.barrierOpacity !== undefined)
            frame.barrierOpacity = Qt.binding(() => page.barrierOpacity)
        if (page.barrierDismissible !== undefined)
            frame.barrierDismissible = page.barrierDismissible
        frame.openingPressAt = root.lastPressAt
        frame.openingPressTime = root.lastPressTime
        frame.progress = 1
        frame.forceActiveFocus()
        if (page.firstFocus)
            page.firstFocus.forceActiveFocus()
        return frame
    }

    function closeModal(frame) {
        if (frame)
            frame.close()
    }

    Component.onCompleted: Navigator.attachModalLayer(root)

    // Above every modal, so that it sees each press first; it only watches.
    Item {
        anchors.fill: parent
        z: 1
        PointHandler {
            onActiveChanged: if (active) {
                root.lastPressAt = point.scenePosition
                root.lastPressTime = Date.now()
            }
        }
    }

    Component {
        id: frameComponent
        FocusScope {
            id: frame
            property int kind: 0 // 0 page, 1 sheet
            property Item page: null
            property Item returnFocus: null
            property bool closing: false
            property real progress: 0
            readonly property alias holder: holder
            property real barrierOpacity: 0.35
            property bool barrierDismissible: true
            property point openingPressAt
            property real openingPressTime: 0
            anchors.fill: parent

            function isSecondPressOfOpeningClick(x, y) {
                return Date.now() - openingPressTime < root.styleHints.mouseDoubleClickInterval
                        && Math.abs(x - openingPressAt.x) <= root.styleHints.mouseDoubleClickDistance
                        && Math.abs(y - openingPressAt.y) <= root.styleHints.mouseDoubleClickDistance
            }

            function close() {
                const hadFocus = activeFocus
                closing = true
                progress = 0
                if (hadFocus && returnFocus)
                    returnFocus.forceActiveFocus()
            }

            // A page with its own escapePressed() decides; a page that a barrier tap does
            // not close is not closed by Escape either.
            Keys.onEscapePressed: event => {
                if (closing) {
                } else if (frame.page && typeof frame.page.escapePressed === "function") {
                    frame.page.escapePressed()
                } else if (frame.barrierDismissible) {
                    Navigator.modalDismissed(frame)
                }
                event.accepted = true
            }

            Behavior on progress {
                NumberAnimation {
                    duration: 220
                    easing.type: Easing.Bezier
                    easing.bezierCurve: frame.closing ? root.closeCurve : root.openCurve
                    onRunningChanged: if (!running && frame.closing) frame.destroy()
                }
            }

            Rectangle {
                objectName: "modal-barrier"
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, frame.barrierOpacity)
                opacity: frame.progress
                Accessible.role: Accessible.Button
                Accessible.name: Texts.text("close")
                MouseArea {
                    anchors.fill: parent
                    enabled: !frame.closing
                    onClicked: if (frame.barrierDismissible) Navigator.modalDismissed(frame)
                }
            }
            Item {
                id: holder
                // A sheet in a wide window is a centred column, not the window's width.
                width: frame.kind === 1 ? ContentWidths.fit(parent.width, ContentWidths.sheet) : parent.width
                x: (parent.width - width) / 2
                height: frame.kind === 1 && frame.page ? frame.page.implicitHeight : parent.height
                y: frame.kind === 1 ? parent.height - height + (1 - frame.progress) * height
                                    : (1 - frame.progress) * 0.04 * height
                opacity: frame.kind === 1 ? 1 : frame.progress
                onChildrenChanged: if (children.length > 0) children[0].anchors.fill = holder
            }
            // Over the barrier and the page: takes the opening double click's second press,
            // and passes every other press on to what lies below.
            MouseArea {
                anchors.fill: parent
                onPressed: mouse => {
                    const at = mapToItem(null, mouse.x, mouse.y)
                    mouse.accepted = frame.isSecondPressOfOpeningClick(at.x, at.y)
                }
            }
        }
    }
}
