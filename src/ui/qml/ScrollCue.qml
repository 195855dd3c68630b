import QtQuick
import QtQuick.Controls.Basic

// The vertical scroll bar of a scrolling area: always shown while the content is
// taller than the area, so the user sees there is more below; hidden otherwise.
ScrollBar {
    policy: size < 0.999 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
}
