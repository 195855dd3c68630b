import QtQuick
import Quolva.Nodes

// The servers screen with no stored server: "No server found".
ServerListScreen {
    width: 420
    height: 760
}
