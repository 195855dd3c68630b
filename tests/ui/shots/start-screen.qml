import QtQuick
import Quolva.Ui

StartScreen {
    width: 420
    height: 760
}
