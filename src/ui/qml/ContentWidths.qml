pragma Singleton
import QtQuick

// The widest a screen's content column, a form or a bottom sheet grows in a wide
// window; the column is centred in what is left. One place, so that every screen
// of a kind lines up with the others.
QtObject {
    // Screens of lists and settings (settings, Routing Manager, devices).
    readonly property real wide: 1120
    // Screens drawn for a phone width: the dashboard, the servers, app information.
    readonly property real regular: 640
    // Forms and the first-run screens.
    readonly property real form: 480
    // Bottom sheets over a wide window.
    readonly property real sheet: 640
    // The window height the screens are drawn for (the window's default height); a
    // short form in a taller window moves down towards its middle (PageBackground).
    readonly property real designHeight: 760

    // The width of a column of at most `maximum` in `available` (0: no maximum).
    function fit(available, maximum) {
        return maximum > 0 ? Math.min(available, maximum) : available
    }
}
