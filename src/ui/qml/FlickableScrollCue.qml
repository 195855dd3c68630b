import QtQuick
import QtQuick.Controls.Basic

// A ScrollCue made after its area: attach() puts it on the area's right edge as the
// area's vertical scroll bar, as if it had been declared there.
ScrollCue {
    id: cue

    function attach(area: Flickable) {
        cue.parent = area
        area.ScrollBar.vertical = cue
    }
}
