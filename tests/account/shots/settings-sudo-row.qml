import QtQuick
import Quolva.Account

// The settings screen with the RoruZed type after the helper went over to sudo.
AccountSettingsScreen {
    width: 1000
    height: 1900
    account: SettingsShotState { sudoRowShown: true }
}
