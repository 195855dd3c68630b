import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Account

// "App Info": the brand, the app's version and the ways to support and to the
// service's web site.
PageBackground {
    id: root
    objectName: "about-screen"
    maxContentWidth: ContentWidths.regular
    readonly property var pal: Theme.palette
    Accessible.name: Texts.text("aboutTitle")
    Keys.onEscapePressed: Navigator.popSafely(root)

    ColumnLayout {
        width: parent.width
        height: parent.height
        spacing: 0

        ColumnLayout {
            id: content
            Layout.fillWidth: true
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                ClickRegion {
                    objectName: "about-back"
                    Accessible.name: Texts.text("accessBack")
                    radius: 24
                    action: () => Navigator.popSafely(root)
                    Item {
                        implicitWidth: 48
                        implicitHeight: 48
                        Icon { anchors.centerIn: parent; name: "arrowBack"; size: 24; color: root.pal.text }
                    }
                }
                AppText {
                    objectName: "about-title"
                    Layout.fillWidth: true
                    text: Texts.text("aboutTitle")
                    weight: 900; size: 22
                    color: root.pal.text
                }
            }
            BrandLogo {
                Layout.topMargin: 40
                Layout.alignment: Qt.AlignHCenter
                kind: "bare"
                size: 96
            }
            AppText {
                objectName: "about-product"
                Layout.topMargin: 24
                Layout.alignment: Qt.AlignHCenter
                text: "Quolva"
                weight: 900; size: 22
                color: root.pal.text
            }
            AppText {
                objectName: "about-version"
                Layout.topMargin: 8
                Layout.alignment: Qt.AlignHCenter
                text: AppAbout.version.length > 0 ? Texts.text("aboutVersion") + " " + AppAbout.version
                                                   : Texts.text("aboutVersionLoading")
                weight: 500; size: 15
                color: root.pal.textSecondary
            }
            AppText {
                Layout.topMargin: 48
                text: Texts.text("aboutContactSupport")
                weight: 800; size: 13; spacing: 1.4
                color: root.pal.textSecondary
            }
            AboutTile {
                objectName: "about-support"
                Layout.topMargin: 12
                Layout.fillWidth: true
                icon: "supportAgent"
                iconColor: root.pal.accent
                title: Texts.text("aboutTechSupport")
                action: () => ContactSupport.openContactSheet(root)
            }
            AboutTile {
                objectName: "about-website"
                Layout.fillWidth: true
                icon: "globe"
                iconColor: "#98A2B3"
                title: Texts.text("aboutWebsite")
                action: () => AppAbout.openWebsite()
            }
        }
        Item { Layout.fillHeight: true; Layout.minimumHeight: 24 }
        AppText {
            objectName: "about-copyright"
            Layout.alignment: Qt.AlignHCenter
            // The brand and the year, the same in every language.
            text: "© 2026 Quolva"
            weight: 600; size: 13
            color: root.pal.textSecondary
        }
    }
}
