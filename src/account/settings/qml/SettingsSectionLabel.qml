import QtQuick
import Quolva.Ui

// A section's heading in upper case.
AppText {
    property string label: ""
    text: label.toUpperCase()
    size: 12; weight: 700; spacing: 0.6
    color: Theme.palette.textSecondary
}
