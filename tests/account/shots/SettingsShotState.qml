import QtQuick
import Quolva.Ui

// A stand-in for AccountSettingsState in the screenshots: a signed-in account
// with a plan, or without one (hasPlan false), and every row's value, its texts
// from the translation tables as the real state's.
QtObject {
    property string initials: "JS"
    property string emailText: "john.smith@example.com"
    property bool hasPlan: true
    property string planLine: hasPlan ? "Premium 30 days" : Texts.text("settingsAutoRenew")
    property double barValue: hasPlan ? 12 / 30 : -1
    property string daysText: hasPlan ? Texts.text("settingsDaysLeft") + " 12" : "\u2014"
    property string untilText: hasPlan ? "21/01/2027" : "\u2014"
    property string updatedText: hasPlan ? Texts.text("settingsUpdated") + " 09:05" : ""
    property string capacityText: hasPlan ? "100.00 GB" : "\u2014"
    property string usedText: hasPlan ? "12.40 GB" : "\u2014"
    property string expiryDaysText: hasPlan ? "12" : "\u2014"
    property bool reloading: false
    property int themeIndex: 2
    property int languageIndex: 1
    property bool autoConnect: true
    property bool optimizeRouting: true
    property string routingSummary: Texts.text("settingsRoutingDirectCount", [3]) + " \u00B7 1 " + Texts.text("routingViaVpn")
    property bool loadBalanced: false
    property bool autoUpdateServers: true
    property string cycleText: "660"
    property int connectionIndex: sudoRowShown ? 1 : 0
    property bool sudoRowShown: false
    property bool sudoPasswordHeld: true
    property int dnsPreset: 1
    property string dnsSubtitle: "Cloudflare DNS \u00B7 \u01afu ti\u00ean quy\u1ec1n ri\u00eang t\u01b0 v\u00e0 t\u1ed1c \u0111\u1ed9"
    property var dnsPresets: [
        { value: 0, label: "Google DNS", note: "M\u1eb7c \u0111\u1ecbnh \u00B7 Nhanh, \u1ed5n \u0111\u1ecbnh v\u00e0 t\u01b0\u01a1ng th\u00edch r\u1ed9ng" },
        { value: 1, label: "Cloudflare DNS", note: "\u01afu ti\u00ean quy\u1ec1n ri\u00eang t\u01b0 v\u00e0 t\u1ed1c \u0111\u1ed9" },
        { value: 2, label: "AdGuard DNS", note: "Ch\u1eb7n qu\u1ea3ng c\u00e1o v\u00e0 tr\u00ecnh theo d\u00f5i" },
        { value: 3, label: "Quad9 DNS", note: "Ch\u1eb7n t\u00ean mi\u1ec1n \u0111\u1ed9c h\u1ea1i v\u00e0 l\u1eeba \u0111\u1ea3o" }
    ]
    property string appVersion: "1.0.0"
    property string deviceLabelText: "Debian GNU/Linux 12 (bookworm) \u2022 Linux (1.0.0)"
    property string coreVersionText: "4.34.0"
    signal snackRequested(string text)

    function start() {}
    function reload() {}
    function chooseTheme(i) {}
    function chooseLanguage(i) {}
    function setAutoConnect(on) {}
    function setOptimizeRouting(on) {}
    function setLoadBalanced(on) {}
    function setAutoUpdateServers(on) {}
    function cycleEdited(text) { return text }
    function chooseConnection(i) {}
    function forgetSudoPassword() {}
    function openDnsDialog() {}
    function chooseDnsPreset(v, d) {}
    function openLogoutDialog() {}
    function openDevices() {}
    function openPlanSheet() {}
    function openSwitchPlanSheet() {}
    function openRoutingManager() {}
    function openPrivacyPage() {}
    function openAbout() {}
    function restoreDefaults() {}
}
