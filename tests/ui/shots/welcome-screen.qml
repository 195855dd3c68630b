import QtQuick
import Quolva.Ui

WelcomeScreen {
    width: 420
    height: 760
}
