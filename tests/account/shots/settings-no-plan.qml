import QtQuick
import Quolva.Account

// The settings screen without a plan: dashes, a moving bar, "Buy New Plan".
AccountSettingsScreen {
    width: 420
    height: 900
    account: SettingsShotState { hasPlan: false; initials: "" ; emailText: "\u2014" }
}
