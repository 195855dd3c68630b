import QtQuick
import Quolva.Account

// The app information screen.
AppInfoScreen {
    width: 420
    height: 760
}
