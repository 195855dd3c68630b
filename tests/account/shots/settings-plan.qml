import QtQuick
import Quolva.Account

// The settings screen of an account with a plan, from the top.
AccountSettingsScreen {
    width: 420
    height: 1900
    account: SettingsShotState {}
}
