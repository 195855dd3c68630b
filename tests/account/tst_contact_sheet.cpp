// The contact sheet, the hotline picker and the app information screen as real QML:
// each channel closes the sheet before its link goes to the desktop, the hotline
// leads to the picker and dials digits only, a link the desktop cannot open is
// toasted on the opener, and the about screen's version line and links.

#include "AppStrings.h"
#include "BackendEndpoints.h"
#include "ContactSupport.h"
#include "DeploymentSettings.h"
#include "DeviceIdentity.h"
#include "PlanSheetFixture.h"
#include "PreferenceKeys.h"

using namespace quolva;
using namespace quolva::test;
using namespace quolva::testing;

namespace {
const QUrl kAboutScreen(QStringLiteral("qrc:/Quolva/Account/AppInfoScreen.qml"));
} // namespace

// One backend and one link recorder serve the whole class, while each test builds its own AuthUi
// as a local, so its window goes when the test returns. A test opens a sheet, taps a tile by
// object name, then reads from the recorder which link was handed over and how many modals were
// open at that moment.
class TestContactSheet : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;
    LinkRecorder m_links;

    // The contact sheet over the blank page, which is its opener.
    QQuickItem* openContact(AuthUi& ui) {
        // The blank page is passed on as the opener, so a toast about a link that fails has a page
        // to appear on after the sheet has closed.
        QQuickItem* page = ui.item(QStringLiteral("blank-page"));
        openContactSheet(page);
        waitSheetShown(ui, QStringLiteral("contact-sheet"));
        return ui.item(QStringLiteral("contact-sheet"));
    }

private Q_SLOTS:
    // Runs once. No test changes these settings again, so the links and numbers written here are
    // the values the tests below expect.
    void initTestCase() {
        AuthUi::setUpProgram(m_backend);
        DeploymentSettings& settings = deployment();
        settings.contactZaloUrl = QStringLiteral("https://zalo.me/g/test");
        settings.contactTelegramUrl = QStringLiteral("https://t.me/test_channel");
        settings.contactWhatsAppUrl = QStringLiteral("https://chat.whatsapp.com/TestGroup");
        // Each entry gives the shown text, the number to dial and the country. The position is the
        // index in the object names: hotline-number-1 shows 0901.000.111 and dials tel:0901000111.
        settings.hotlines = {
            {QStringLiteral("+7.915.000.11.22"), QStringLiteral("+79150001122"), QStringLiteral("RU")},
            {QStringLiteral("0901.000.111"), QStringLiteral("0901000111"), QStringLiteral("VN")},
            {QStringLiteral("0987.000.222"), QStringLiteral("0987000222"), QStringLiteral("VN")}};
    }

    void init() {
        ToastService::instance()->dismissAll();
        // A new recorder drops the links of the previous test and puts opens back to its default,
        // which two tests set to false.
        m_links = LinkRecorder{};
        m_links.install();
    }

    void eachChannelClosesTheSheetBeforeItsLinkOpens_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("link");
        QTest::newRow("Zalo") << "zalo"
                              << "https://zalo.me/g/test";
        QTest::newRow("Telegram") << "telegram"
                                  << "https://t.me/test_channel";
        QTest::newRow("WhatsApp") << "whatsapp"
                                  << "https://chat.whatsapp.com/TestGroup";
    }
    void eachChannelClosesTheSheetBeforeItsLinkOpens() {
        QFETCH(QString, channel);
        QFETCH(QString, link);
        ToastLog toasts;
        AuthUi ui;
        openContact(ui);
        // The baseline for the check after the tap: one modal is open now, so a count of 0 when
        // the link goes out shows that the sheet was closed first.
        QCOMPARE(Navigator::instance()->modalCount(), 1);
        const QString tile = QStringLiteral("contact-") + channel + QStringLiteral("-card");
        ui.tap(tile);
        QCOMPARE(m_links.links, QStringList{link});
        // The single 0 holds two facts: one link was opened, and no modal was left at that time. A
        // sheet closed after its link would give 1.
        QCOMPARE(m_links.modalsAtOpen, QList<int>{0});
        // A second tap while the sheet slides away reaches nothing.
        if (ui.item(tile))
            ui.tap(tile);
        // The sheet's frames outlive its place in the modal count, so the number of links is final
        // only after they are gone.
        waitNoModalFrames(ui);
        QCOMPARE(m_links.links.size(), 1);
        QVERIFY(toasts.entries.isEmpty());
    }

    void theChannelTexts() {
        AuthUi ui;
        openContact(ui);
        QQuickItem* telegram = ui.item(QStringLiteral("contact-telegram"));
        QVERIFY(telegram);
        QCOMPARE(telegram->property("title").toString(), QStringLiteral("Telegram"));
        // The handle is the tile's own text and does not follow the configured link: the settings
        // point to test_channel, yet the subtitle names @quolva_support.
        QCOMPARE(telegram->property("subtitle").toString(),
                 QStringLiteral("@quolva_support · русский / Vietnamese"));
        QCOMPARE(ui.item(QStringLiteral("contact-zalo"))->property("subtitle").toString(),
                 QStringLiteral("Main channel · Vietnamese"));
        QCOMPARE(ui.item(QStringLiteral("contact-hotline"))->property("accent").value<QColor>(),
                 QColor("#E50914"));
    }

    void theHotlineOpensThePickerWhichDialsDigitsOnly() {
        AuthUi ui;
        openContact(ui);
        ui.tap(QStringLiteral("contact-hotline-card"));
        waitSheetShown(ui, QStringLiteral("hotline-sheet"));
        // The picker takes the place of the contact sheet instead of lying on top of it, so the
        // old sheet has to vanish and the modal count stays at 1.
        QTRY_VERIFY(!ui.item(QStringLiteral("contact-sheet")));
        QCOMPARE(Navigator::instance()->modalCount(), 1);
        QVERIFY(m_links.links.isEmpty());
        QCOMPARE(ui.textOf(QStringLiteral("hotline-number-0-text")), QStringLiteral("+7.915.000.11.22"));
        QCOMPARE(ui.textOf(QStringLiteral("hotline-number-2-text")), QStringLiteral("0987.000.222"));
        QVERIFY(ui.item(QStringLiteral("hotline-flag-0"))->property("loaded").toBool());

        ui.tap(QStringLiteral("hotline-number-1"));
        QCOMPARE(m_links.links, QStringList{QStringLiteral("tel:0901000111")});
        QCOMPARE(m_links.modalsAtOpen, QList<int>{0});
        waitNoModalFrames(ui);

        // The international number keeps its "+".
        openContact(ui);
        ui.tap(QStringLiteral("contact-hotline-card"));
        waitSheetShown(ui, QStringLiteral("hotline-sheet"));
        ui.tap(QStringLiteral("hotline-number-0"));
        QCOMPARE(m_links.links.last(), QStringLiteral("tel:+79150001122"));
        waitNoModalFrames(ui);
    }

    void aLinkTheDesktopCannotOpenIsToastedOnTheOpener() {
        m_links.opens = false;
        ToastLog toasts;
        AuthUi ui;
        openContact(ui);
        ui.tap(QStringLiteral("contact-whatsapp-card"));
        // Comparing the whole list also proves that a single toast came, and that it is an info
        // toast and not an error.
        QCOMPARE(
            toasts.entries,
            (QList<std::pair<ToastType, QString>>{
                {ToastType::info, QStringLiteral("Cannot open link: https://chat.whatsapp.com/TestGroup")}}));
        waitNoModalFrames(ui);
    }

    void theAboutScreen() {
        AuthUi ui;
        Navigator::instance()->pushPage(kAboutScreen);
        ui.waitStackIdle();
        QVERIFY(ui.item(QStringLiteral("about-screen")));
        QCOMPARE(ui.textOf(QStringLiteral("about-version")), QStringLiteral("Version ") + readAppVersion());
        QVERIFY(!readAppVersion().isEmpty());
        QCOMPARE(ui.textOf(QStringLiteral("about-title")), AppStrings().aboutTitle());

        ui.tap(QStringLiteral("about-website"));
        QCOMPARE(m_links.links, QStringList{QUrl(defaultEndpoints().siteUrl).toString()});

        // Technical Support: the contact sheet over the screen, which gets its toasts.
        m_links.opens = false;
        ToastLog toasts;
        ui.tap(QStringLiteral("about-support"));
        waitSheetShown(ui, QStringLiteral("contact-sheet"));
        ui.tap(QStringLiteral("contact-zalo-card"));
        QCOMPARE(toasts.lastText(), QStringLiteral("Cannot open link: https://zalo.me/g/test"));
        waitNoModalFrames(ui);
        // The web site reports nothing when it cannot be opened.
        toasts.entries.clear();
        ui.tap(QStringLiteral("about-website"));
        // opens is still false, so this tap fails like the Zalo one did; the log was emptied just
        // before, so an entry here would come from the web site link.
        QVERIFY(toasts.entries.isEmpty());

        ui.tap(QStringLiteral("about-back"));
        ui.waitStackIdle();
        QTRY_VERIFY(!ui.item(QStringLiteral("about-screen")));
    }

    // Pictures of every sheet and the about screen in a window of each size, into the
    // folder QUOLVA_TEST_SHOTS names (for a look; nothing is compared).
    void windowPictures_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void windowPictures() {
        QFETCH(QSize, size);
        // Without a folder there is nothing to save, so the test is skipped and not counted as
        // passed.
        if (qEnvironmentVariableIsEmpty("QUOLVA_TEST_SHOTS"))
            QSKIP("QUOLVA_TEST_SHOTS names no folder");
        QVERIFY(QCoro::waitFor(
            setEncryptedString(QString::fromLatin1(prefs::kAuthData), m_backend.account().authData)));
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        AuthUi ui(size.width(), size.height());
        // The 400 ms let slides and fades finish before the picture is taken. A failed QVERIFY in
        // here leaves the lambda only: the test is marked as failed, but goes on to the next
        // picture.
        const auto picture = [&](const QString& name) {
            QTest::qWait(400);
            QVERIFY(ui.saveShot(name + suffix));
        };
        Navigator* nav = Navigator::instance();
        nav->openModal(kPlanSheet);
        QTRY_VERIFY(ui.item(QStringLiteral("plans-card-0")));
        picture(QStringLiteral("plan-sheet"));
        ui.tap(QStringLiteral("plans-contact-admin"));
        waitSheetShown(ui, QStringLiteral("contact-sheet"));
        picture(QStringLiteral("plan-sheet-contact"));
        // Two pops, as the contact sheet was opened over the plan sheet and both are still on the
        // stack.
        nav->pop();
        nav->pop();
        waitNoModalFrames(ui);

        nav->openSheet(kSwitchSheet);
        waitSheetShown(ui, QStringLiteral("switchPlan-sheet"));
        QTRY_VERIFY(ui.item(QStringLiteral("switchPlan-row-1")));
        picture(QStringLiteral("switch-plan-sheet"));
        nav->pop();
        waitNoModalFrames(ui);

        nav->pushPage(kAboutScreen);
        ui.waitStackIdle();
        picture(QStringLiteral("about-screen"));
        ui.tap(QStringLiteral("about-support"));
        waitSheetShown(ui, QStringLiteral("contact-sheet"));
        picture(QStringLiteral("contact-sheet"));
        ui.tap(QStringLiteral("contact-hotline-card"));
        waitSheetShown(ui, QStringLiteral("hotline-sheet"));
        picture(QStringLiteral("hotline-picker"));
        // One pop is enough here, because the picker has replaced the contact sheet.
        nav->pop();
        waitNoModalFrames(ui);
    }
};

QTEST_MAIN(TestContactSheet)
#include "tst_contact_sheet.moc"
