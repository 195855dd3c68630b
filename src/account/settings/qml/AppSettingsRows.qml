import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Account

// The rows of the APP card, in their order, with a divider between each two.
Column {
    id: root
    property var account: null
    property Item screen: null
    readonly property var pal: Theme.palette

    SettingsRow {
        objectName: "settings-theme"
        width: parent.width
        icon: "darkMode"
        title: Texts.text("settingsTheme")
        SegmentedSelector {
            name: "settings-theme-option"
            options: [Texts.text("settingsThemeLight"), Texts.text("settingsThemeDark"), Texts.text("settingsThemeAuto")]
            selectedIndex: root.account.themeIndex
            changeAction: index => root.account.chooseTheme(index)
        }
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-language"
        width: parent.width
        icon: "language"
        title: Texts.text("settingsLanguage")
        SegmentedSelector {
            name: "settings-language-option"
            options: ["VI", "EN", "ZH"]
            selectedIndex: root.account.languageIndex
            changeAction: index => root.account.chooseLanguage(index)
        }
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-auto-connect"
        width: parent.width
        icon: "bolt"
        title: Texts.text("settingsAutoConnect")
        SettingsSwitch {
            objectName: "settings-auto-connect-switch"
            text: Texts.text("settingsAutoConnect")
            checked: root.account.autoConnect
            onFlipped: on => root.account.setAutoConnect(on)
        }
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-optimize"
        width: parent.width
        icon: "route"
        title: Texts.text("settingsOptimizeRouting")
        subtitle: Texts.text("settingsOptimizeRoutingSub")
        SettingsSwitch {
            objectName: "settings-optimize-switch"
            text: Texts.text("settingsOptimizeRouting")
            checked: root.account.optimizeRouting
            onFlipped: on => root.account.setOptimizeRouting(on)
        }
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-routing"
        width: parent.width
        icon: "altRoute"
        title: Texts.text("settingsRoutingManager")
        subtitle: root.account.routingSummary
        action: () => root.account.openRoutingManager()
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-load-balancing"
        width: parent.width
        icon: "hub"
        title: Texts.text("settingsLoadBalancing")
        subtitle: Texts.text("settingsLoadBalancingSub")
        SettingsSwitch {
            objectName: "settings-load-balancing-switch"
            text: Texts.text("settingsLoadBalancing")
            checked: root.account.loadBalanced
            onFlipped: on => root.account.setLoadBalanced(on)
        }
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-auto-update"
        width: parent.width
        icon: "cloudSync"
        title: Texts.text("settingsAutoUpdate")
        SettingsSwitch {
            objectName: "settings-auto-update-switch"
            text: Texts.text("settingsAutoUpdate")
            checked: root.account.autoUpdateServers
            onFlipped: on => root.account.setAutoUpdateServers(on)
        }
    }
    CycleRow {
        width: parent.width
        account: root.account
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-check-connection"
        width: parent.width
        icon: "networkCheck"
        title: Texts.text("settingsCheckConnection")
        SegmentedSelector {
            name: "settings-check-connection-option"
            options: ["TCP", "Connect"]
            selectedIndex: 1
            opacity: 0.5
            enabled: false
        }
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-connection"
        width: parent.width
        icon: "ethernet"
        title: Texts.text("settingsConnection")
        SegmentedSelector {
            name: "settings-connection-option"
            options: ["Proxy", "RoruZed"]
            selectedIndex: root.account.connectionIndex
            changeAction: index => root.account.chooseConnection(index)
        }
    }
    SettingsDivider { width: parent.width; visible: root.account.sudoRowShown }
    SettingsRow {
        objectName: "settings-sudo"
        visible: root.account.sudoRowShown
        width: parent.width
        icon: "lockReset"
        title: Texts.text("settingsSudoPassword")
        subtitle: root.account.sudoPasswordHeld ? Texts.text("settingsSudoCached") : Texts.text("settingsSudoNotCached")
        action: () => root.account.forgetSudoPassword()
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-dns"
        width: parent.width
        icon: "dns"
        title: Texts.text("settingsDns")
        subtitle: root.account.dnsSubtitle
        action: () => root.account.openDnsDialog()
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-support"
        width: parent.width
        icon: "supportAgent"
        title: Texts.text("contactSupport")
        subtitle: Texts.text("settingsSupportSub")
        action: () => ContactSupport.openContactSheet(root.screen)
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-terms"
        width: parent.width
        icon: "document"
        title: Texts.text("settingsTerms")
        action: () => root.account.openPrivacyPage()
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-about"
        width: parent.width
        icon: "info"
        title: Texts.text("settingsAbout")
        action: () => root.account.openAbout()
        AppText {
            objectName: "settings-about-version"
            text: (root.account.appVersion.length > 0 ? "v" + root.account.appVersion : "...") + "  "
            size: 12
            color: root.pal.textSecondary
        }
    }
    SettingsDivider { width: parent.width }
    SettingsRow {
        objectName: "settings-restore"
        width: parent.width
        icon: "refresh"
        iconColor: root.pal.accent
        titleColor: root.pal.accent
        showChevron: false
        title: Texts.text("settingsRestoreDefaults")
        action: () => root.account.restoreDefaults()
    }
}
