pragma Singleton
import QtQuick
import Quolva.Ui

// The message lookup for views: Texts.text("welcomeLogin"). Reading localeName in
// every call ties each binding to the language, so texts follow a switch.
QtObject {
    readonly property string localeName: AppTextsNative.localeName

    function text(key, args) {
        const locale = AppTextsNative.localeName
        return AppTextsNative.text(key, args === undefined ? [] : args)
    }
}
