import QtQuick
import Quolva.Ui

LanguagePickScreen {
    width: 420
    height: 760
}
