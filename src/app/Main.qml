import QtQuick
import Quolva.Ui
import Quolva.Settings

// The root view: the window, the page stack, the modal layer and the toasts.
// Theme.dark and the texts' language follow AppSettings (wired in C++).
// A plain Window, so that a first start reads no controls module: the controls of
// later screens take the window's palette, and the application's font
// (BeVietnamPro, set with the start fonts).
Window {
    id: window
    objectName: "app-root"
    // The phone-width design, no larger than the desktop's free area: without a
    // window manager an 800x600 screen would otherwise cut off the bottom.
    width: Math.min(420, Math.max(minimumWidth, Screen.desktopAvailableWidth))
    height: Math.min(760, Math.max(minimumHeight, Screen.desktopAvailableHeight))
    // Every screen stays usable down to a small phone width.
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    title: AppSettings.title
    color: Theme.palette.page

    palette.window: Theme.scheme.background
    palette.windowText: Theme.scheme.onBackground
    palette.base: Theme.scheme.surface
    palette.text: Theme.scheme.onSurface
    palette.button: Theme.scheme.surfaceVariant
    palette.buttonText: Theme.scheme.onSurface
    palette.highlight: Theme.scheme.primary
    palette.highlightedText: Theme.scheme.onPrimary
    palette.toolTipBase: Theme.scheme.inverseSurface
    palette.toolTipText: Theme.scheme.inverseOnSurface
    palette.placeholderText: Theme.scheme.onSurfaceVariant
    palette.mid: Theme.scheme.outline

    // Set once the first frame is on screen (AppFrame).
    property bool firstFrameShown: false

    NavigatorHost {
        anchors.fill: parent
    }
    // The modal layer and the toast card come after the first frame, which need not
    // wait for them; sooner when a modal page or a toast asks for them first.
    Loader {
        id: modalLayer
        objectName: "app-modal-layer"
        anchors.fill: parent
        z: 900
        active: window.firstFrameShown
        source: "qrc:/Quolva/Ui/ModalHost.qml"
    }
    Connections {
        target: Navigator
        function onModalLayerNeeded() {
            modalLayer.active = true
        }
    }
    Loader {
        objectName: "app-toast-layer"
        anchors.fill: parent
        z: 1000
        active: window.firstFrameShown || ToastService.visible
        source: "qrc:/Quolva/Ui/ToastOverlay.qml"
    }
}
