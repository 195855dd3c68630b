import QtQuick
import Quolva.Ui

// A full-width strip of the brand's tick ruler, 14 high.
TickRulerPainter {
    implicitHeight: 14
    height: 14
}
