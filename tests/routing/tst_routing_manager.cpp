// The Routing Manager: what the add-rule dialog accepts and how it stores a value,
// and the screen as real QML over the app's root: a rule added there reaches the
// settings model and the next connection document, the count badge and "No rules
// yet." follow the list, a chip change clears the error and keeps the text, and
// the strategy chips save the set; on a disk that refuses the write the screen says so
// and shows the set that holds.

#include "AddRuleForm.h"
#include "AppSettingsModel.h"
#include "ConnectionConfig.h"
#include "Fonts.h"
#include "Navigator.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "RoutingRulesState.h"
#include "RuleValues.h"
#include "SettingsProvider.h"
#include "support/ReadOnlyFolder.h"
#include "support/ToastWatch.h"
#include "ui/QuickTestSupport.h"
#include "ui/TextFit.h"

#include <QFileInfo>

#include <QQuickStyle>
#include <QTest>

using namespace quolva;
using namespace quolva::testing;
using Json = nlohmann::ordered_json;

// Lets the enum travel through QVariant, as the type column of validation_data needs. The macro
// has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(quolva::RoutingMatcherType)

namespace {

// These are the English texts, compared whole; initTestCase sets the app's language to English so
// that they apply.
const QString kEmpty = QStringLiteral("Please enter a value");
const QString kTooLong = QStringLiteral("Value is too long");
const QString kBadDomain = QStringLiteral("Invalid domain (e.g. example.com)");
const QString kBadFull = QStringLiteral("Invalid full domain (e.g. www.example.com)");
const QString kShortKeyword = QStringLiteral("Keyword must be at least 2 characters");
const QString kBadGeoSite = QStringLiteral("Invalid geosite name (e.g. vn, google)");
const QString kBadGeoIp = QStringLiteral("Invalid geoip code (e.g. vn, private)");

// "aaa….com" of exactly n characters, a valid domain shape.
QString domainOfLength(int n) {
    // The suffix takes four characters, so n = 253 gives 249 letters and ".com". A value of n
    // below 5 would leave no name before the dot.
    return QString(n - 4, u'a') + QStringLiteral(".com");
}

} // namespace

// The window and the navigator's state are made anew for each test, while the preference store and
// the settings model last for the whole run. That is why init also has to empty the rule set.
class RoutingManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QuickView> m_view;

    QQuickItem* item(const QString& name) const { return m_view->item(name); }
    QString textOf(const QString& name) const { return m_view->textOf(name); }
    bool shown(const QString& name) const { return isShown(item(name)); }
    // A failed check here returns from this helper only: the test is marked as failed, but the
    // calling slot carries on with its next step. The same holds for the other helpers that use
    // test macros.
    void tap(const QString& name) {
        QQuickItem* target = item(name);
        QVERIFY2(target && isShown(target), qPrintable(name));
        click(target);
    }
    // The navigator item is looked up once, before polling, so it must already exist when this is
    // called; if it does not, the wait runs to its timeout and fails.
    void waitIdle() {
        QQuickItem* stack = item(QStringLiteral("navigator"));
        QTRY_VERIFY(stack && !stack->property("busy").toBool());
    }
    // Expects at most one dialog, as the count is compared with exactly 1 or 0.
    void waitDialog(bool open) {
        QTRY_COMPARE(Navigator::instance()->modalCount(), open ? 1 : 0);
        // The count says that a dialog was opened or closed, not that its transition has ended.
        // The fixed wait covers the animation plus 80 ms, so that later clicks and text
        // measurements meet items at rest.
        QTest::qWait(Navigator::kModalTransitionMs + 80);
    }
    // Replaces whatever the field holds, using real key events so that the field's own input
    // handling takes part.
    void typeValue(const QString& text) {
        QQuickItem* input = item(QStringLiteral("routing-add-input"));
        QVERIFY(input);
        input->forceActiveFocus();
        // Selecting all and pressing Backspace empties the field first; otherwise the new text
        // would join the old.
        QMetaObject::invokeMethod(input, "selectAll");
        QTest::keyClick(&m_view->window, Qt::Key_Backspace);
        // The cast keeps only the low byte of each character, so use this helper with plain ASCII
        // text.
        for (const QChar c : text)
            QTest::keyClick(&m_view->window, char(c.unicode()));
        // Catches keys that were lost or changed on the way, before a test draws conclusions from
        // the value.
        QCOMPARE(input->property("text").toString(), text);
    }
    // Opens the routing screen and returns the state object behind it, or null when the screen is
    // not found or its state has another type. Callers check for null before going on.
    RoutingRulesState* openScreen() {
        Navigator::instance()->pushPage(routingRulesScreenUrl());
        waitIdle();
        QQuickItem* screen = item(QStringLiteral("routing-screen"));
        return screen ? qobject_cast<RoutingRulesState*>(screen->property("state").value<QObject*>())
                      : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        // The style has to be chosen before any QML that uses Qt Quick Controls is loaded, which
        // first happens in init.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        loadAppFonts();
        // The store is opened before the settings model is first used, and waitFor runs an event
        // loop until that is done.
        QVERIFY(QCoro::waitFor(openPreferenceStore()));
        // The settings model drives the app's language from its first lookup.
        readSettingsModel()->setAppLocale(QStringLiteral("en"));
    }

    // Runs before every test and before every row of validation. The empty set is saved before the
    // app's root is loaded, so each screen starts without rules and with the default strategy.
    void init() {
        QVERIFY(QCoro::waitFor(readSettingsModel()->setRoutingRules(RoutingRuleSet{})));
        Navigator* nav = Navigator::instance();
        // State left by the previous test is cleared and a new router made before the root loads
        // and uses the navigator.
        nav->resetForTesting();
        nav->createRouter();
        m_view = std::make_unique<QuickView>(480, 1200);
        m_view->loadAppRoot();
        // Tests send mouse and key events to this window, so none may start until it is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&m_view->window));
    }

    void cleanup() {
        // The view goes first, so that no live QML is still attached to the navigator while it is
        // reset.
        m_view.reset();
        Navigator::instance()->resetForTesting();
    }

    void validation_data() {
        QTest::addColumn<RoutingMatcherType>("type");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("error");      // empty: accepted
        QTest::addColumn<QString>("normalised"); // when accepted
        const auto domain = RoutingMatcherType::domain;
        const auto full = RoutingMatcherType::full;
        const auto keyword = RoutingMatcherType::keyword;
        const auto geoSite = RoutingMatcherType::geoSite;
        const auto geoIp = RoutingMatcherType::geoIp;
        QTest::newRow("domain: www and case go") << domain << "  WWW.Example.COM "
                                                 << ""
                                                 << "example.com";
        QTest::newRow("full: www and case go") << full << "WWW.Example.COM"
                                               << ""
                                               << "example.com";
        QTest::newRow("keyword keeps www") << keyword << "WWW.Example.COM"
                                           << ""
                                           << "www.example.com";
        // A known prefix is stripped whatever type is chosen: the type stays keyword here although
        // the text says domain.
        QTest::newRow("one prefix, any type") << keyword << "domain:ads"
                                              << ""
                                              << "ads";
        QTest::newRow("geoip prefix") << geoIp << "geoip:cn"
                                      << ""
                                      << "cn";
        QTest::newRow("regexp prefix") << keyword << "regexp:foo"
                                       << ""
                                       << "foo";
        // Stripping is not repeated. After "full:" is gone, the rest is kept as a keyword, colon
        // included.
        QTest::newRow("only one prefix goes") << keyword << "full:domain:x"
                                              << ""
                                              << "domain:x";
        // The next rows mark out the domain shape: a dot is required, and the last label needs at
        // least two characters, all of them letters. That also rules out punycode endings, which
        // carry hyphens and digits.
        QTest::newRow("single label") << domain << "localhost" << kBadDomain << "";
        QTest::newRow("one-letter top level") << domain << "a.b" << kBadDomain << "";
        QTest::newRow("digit top level") << domain << "example.c0m" << kBadDomain << "";
        QTest::newRow("punycode top level") << full << "example.xn--p1ai" << kBadFull << "";
        QTest::newRow("hyphenated two labels") << domain << "my-site.example"
                                               << ""
                                               << "my-site.example";
        QTest::newRow("short keyword") << keyword << "a" << kShortKeyword << "";
        // Length is measured after the prefix is removed, so "keyword:a" counts as one character
        // and not nine.
        QTest::newRow("short after prefix") << keyword << "keyword:a" << kShortKeyword << "";
        QTest::newRow("geosite list") << geoSite << "category-ads-all"
                                      << ""
                                      << "category-ads-all";
        // The exclamation mark is refused for a geosite name;
        // chipChangeClearsTheErrorAndKeepsTheText relies on this same value being invalid as
        // GeoSite.
        QTest::newRow("geosite with !") << geoSite << "geolocation-!cn" << kBadGeoSite << "";
        QTest::newRow("geoip with space") << geoIp << "v n" << kBadGeoIp << "";
        // Blanks are trimmed before the checks, so this gives the message for an empty value and
        // not the one for a bad geoip code.
        QTest::newRow("blank") << geoIp << "   " << kEmpty << "";
        QTest::newRow("253 characters") << domain << domainOfLength(253) << "" << domainOfLength(253);
        // One character over the limit is refused for a keyword too, so the limit is not tied to
        // the domain shape.
        QTest::newRow("254 characters") << keyword << domainOfLength(254) << kTooLong << "";
        // The limit applies to the trimmed value: 255 characters go in, 253 remain, and it is
        // accepted.
        QTest::newRow("254 with blanks around") << domain << " " + domainOfLength(253) + " "
                                                << "" << domainOfLength(253);
    }

    void validation() {
        QFETCH(RoutingMatcherType, type);
        QFETCH(QString, input);
        QFETCH(QString, error);
        QFETCH(QString, normalised);
        // No value from the validator means accepted; mapping that to an empty string lets one
        // comparison serve both outcomes.
        QCOMPARE(validateRuleValue(type, input).value_or(QString()), error);
        if (error.isEmpty())
            QCOMPARE(normalizeRuleValue(type, input), normalised);
    }

    // Follows one rule from the dialog through the card, the model, the stored text and the
    // connection document, then adds it a second time and deletes it.
    void addedRuleReachesTheNextDocument() {
        RoutingRulesState* rules = openScreen();
        QVERIFY(rules);
        QCOMPARE(textOf(QStringLiteral("routing-title")), QStringLiteral("Routing Manager"));
        QVERIFY(shown(QStringLiteral("routing-direct-empty")));
        QVERIFY(!shown(QStringLiteral("routing-direct-count")));

        tap(QStringLiteral("routing-direct-add"));
        waitDialog(true);
        // Measured here with the dialog open and again below with a rule in the list, since each
        // state shows different texts.
        QUOLVA_VERIFY_TEXTS_FIT(m_view->root);
        typeValue(QStringLiteral("WWW.Bank.Example.COM"));
        tap(QStringLiteral("routing-add-confirm"));
        waitDialog(false);

        QTRY_COMPARE(textOf(QStringLiteral("routing-direct-rule-0-value")),
                     QStringLiteral("bank.example.com"));
        QVERIFY(!shown(QStringLiteral("routing-direct-empty")));
        QVERIFY(shown(QStringLiteral("routing-direct-count")));
        QCOMPARE(item(QStringLiteral("routing-direct-count"))->property("label").toString(),
                 QStringLiteral("1 rules"));
        QUOLVA_VERIFY_TEXTS_FIT(m_view->root);
        const RoutingRuleSet stored = readSettingsModel()->routingRules();
        QCOMPARE(stored.direct,
                 RoutingRuleList({{RoutingMatcherType::domain, QStringLiteral("bank.example.com")}}));
        // Reads the stored text back and parses it, so the rule is known to be in the preference
        // store and not just in the model's memory.
        QCOMPARE(parseRoutingRuleSet(readEncryptedString(QString::fromLatin1(prefs::kRoutingManagerRules))),
                 stored);

        // The next connection builds its routing from the model's set.
        const ConfigBuildResult built = buildConnectionConfigNow(
            LoadBalancingStrategy::leastPing, false, false, readSettingsModel()->routingRules(),
            {QStringLiteral("n")}, {QStringLiteral("socks://192.0.2.6:1080")},
            currentConnectionConfigContext());
        // Only the routing section matters here; the socks node merely gives the builder something
        // to connect to, and nothing is started.
        const Json routing = Json::parse(built.configJson.toStdString())["routing"];
        QCOMPARE(QString::fromStdString(routing["rules"][0].dump()),
                 QStringLiteral(
                     R"({"type":"field","domain":["domain:bank.example.com"],"outboundTag":"direct"})"));

        // The same rule again changes nothing; deleting it empties the card.
        tap(QStringLiteral("routing-direct-add"));
        waitDialog(true);
        typeValue(QStringLiteral("bank.example.com"));
        tap(QStringLiteral("routing-add-confirm"));
        waitDialog(false);
        QCOMPARE(rules->shownSet().direct.size(), 1);
        tap(QStringLiteral("routing-direct-rule-0-delete"));
        QTRY_VERIFY(shown(QStringLiteral("routing-direct-empty")));
        QVERIFY(!shown(QStringLiteral("routing-direct-count")));
        // The card being empty is not enough: the model, from which the next connection is built,
        // must have lost the rule too.
        QVERIFY(hasNoRules(readSettingsModel()->routingRules()));
    }

    // The dialog opens with its field focused: typing and Enter add the rule;
    // Escape closes it with nothing added.
    void keyboardAddsARuleAndEscapeCancels() {
        RoutingRulesState* rules = openScreen();
        QVERIFY(rules);
        tap(QStringLiteral("routing-block-add"));
        waitDialog(true);
        // The keys below go to the window without a click on the field, so they arrive only if the
        // dialog gave it focus.
        QVERIFY(item(QStringLiteral("routing-add-input"))->hasActiveFocus());
        // typeValue is avoided on purpose, as it forces the focus and would hide a dialog that did
        // not set it.
        for (const char c : QByteArray("ads.example.net"))
            QTest::keyClick(&m_view->window, c);
        QTest::keyClick(&m_view->window, Qt::Key_Return);
        waitDialog(false);
        QCOMPARE(rules->shownSet().block,
                 RoutingRuleList({{RoutingMatcherType::domain, QStringLiteral("ads.example.net")}}));

        tap(QStringLiteral("routing-block-add"));
        waitDialog(true);
        // A character is typed first so that Escape is pressed with a value pending, not on an
        // empty field.
        QTest::keyClick(&m_view->window, 'x');
        QTest::keyClick(&m_view->window, Qt::Key_Escape);
        waitDialog(false);
        QCOMPARE(rules->shownSet().block.size(), 1);
    }

    // The next connection builds from the model's set: a rule shown as added or removed
    // must be one the model holds.
    void aSaveTheDiskRefusesShowsTheSetThatHolds() {
        // The lists come in the order direct, proxy, block. With the strategy left out, the
        // default IPIfNonMatch applies, which the strategy check below expects.
        const RoutingRuleSet kept{{{RoutingMatcherType::domain, QStringLiteral("bank.example")}}, {}, {}};
        // This save has to succeed, so it comes before the folder is made read-only.
        QVERIFY(QCoro::waitFor(readSettingsModel()->setRoutingRules(kept)));
        RoutingRulesState* rules = openScreen();
        QVERIFY(rules);
        const QString storeFolder =
            QFileInfo(PreferenceStore::instance()->platform().filePath()).absolutePath();
        // Stays in force until the test returns, so all three changes below meet the refusal.
        // Where the folder cannot be made read-only the test is skipped, since the saves would go
        // through.
        quolva::test::ReadOnlyFolder readOnly(storeFolder);
        if (!readOnly.mounted())
            QSKIP("the store's folder cannot be made read-only here (needs root)");
        // Collects every message, so the counts 1, 2 and 3 below show that each refused change
        // gives one toast.
        QStringList toasts;
        quolva::test::onEveryToast(this, [&](const ToastService& toast) { toasts.append(toast.text()); });
        const QString notSaved = QStringLiteral(
            "This change could not be saved on this device. Please check the free disk space and try again.");

        tap(QStringLiteral("routing-block-add"));
        waitDialog(true);
        typeValue(QStringLiteral("ads.example"));
        tap(QStringLiteral("routing-add-confirm"));
        waitDialog(false);
        QTRY_COMPARE(toasts, QStringList{notSaved});
        // The refused rule must not stay on the card: block was empty before, so it has to show as
        // empty again.
        QTRY_VERIFY(shown(QStringLiteral("routing-block-empty")));
        QCOMPARE(rules->shownSet(), kept);

        tap(QStringLiteral("routing-direct-rule-0-delete"));
        QTRY_COMPARE(toasts.size(), 2);
        // The rule whose deletion was refused is still listed, matching the set the model kept.
        QCOMPARE(textOf(QStringLiteral("routing-direct-rule-0-value")), QStringLiteral("bank.example"));

        tap(QStringLiteral("routing-strategy-AsIs"));
        QTRY_COMPARE(toasts.size(), 3);
        QCOMPARE(rules->shownSet().domainStrategy, QStringLiteral("IPIfNonMatch"));
        // Checked on both sides at the end: neither the model nor the screen may hold any part of
        // the three refused changes.
        QCOMPARE(readSettingsModel()->routingRules(), kept);
        QCOMPARE(rules->shownSet(), kept);
    }

    void chipChangeClearsTheErrorAndKeepsTheText() {
        QVERIFY(openScreen());
        tap(QStringLiteral("routing-block-add"));
        waitDialog(true);
        typeValue(QStringLiteral("geolocation-!cn"));
        tap(QStringLiteral("routing-add-matcher-3")); // GeoSite
        tap(QStringLiteral("routing-add-confirm"));
        QTRY_COMPARE(textOf(QStringLiteral("routing-add-error")), kBadGeoSite);
        QVERIFY(shown(QStringLiteral("routing-add-error")));
        // A refused value leaves the dialog open, so the user can correct it.
        QCOMPARE(Navigator::instance()->modalCount(), 1);

        // The text is valid as a keyword, so the old error would be wrong for the new type; it
        // goes at the chip change, without another confirm.
        tap(QStringLiteral("routing-add-matcher-2")); // Keyword
        QTRY_VERIFY(!shown(QStringLiteral("routing-add-error")));
        QCOMPARE(textOf(QStringLiteral("routing-add-input")), QStringLiteral("geolocation-!cn"));
        QCOMPARE(textOf(QStringLiteral("routing-add-hint")),
                 QStringLiteral("e.g. ads (matches any domain containing this)"));

        // The value would now be accepted, yet leaving through Cancel must store nothing.
        tap(QStringLiteral("routing-add-cancel"));
        waitDialog(false);
        QVERIFY(hasNoRules(readSettingsModel()->routingRules()));
    }

    void strategyChipsSave() {
        RoutingRulesState* rules = openScreen();
        QVERIFY(rules);
        QCOMPARE(textOf(QStringLiteral("routing-strategy-description")),
                 QStringLiteral("Resolve IP only if domain doesn't match (recommended)"));
        tap(QStringLiteral("routing-strategy-AsIs"));
        // The model is polled until the save arrives; the description is then read from the same
        // screen without reopening it.
        QTRY_COMPARE(readSettingsModel()->routingRules().domainStrategy, QStringLiteral("AsIs"));
        QCOMPARE(textOf(QStringLiteral("routing-strategy-description")),
                 QStringLiteral("No IP resolution — domain match only"));
        // A removal takes the rule out of every list that holds it.
        QCoro::waitFor(
            rules->saveRoutingRules(RoutingRuleSet{{{RoutingMatcherType::keyword, QStringLiteral("ads")}},
                                                   {{RoutingMatcherType::keyword, QStringLiteral("ads")}},
                                                   {{RoutingMatcherType::keyword, QStringLiteral("ads")},
                                                    {RoutingMatcherType::geoIp, QStringLiteral("cn")}},
                                                   QStringLiteral("AsIs")}));
        // Waits until the screen shows the set just saved, as the delete button tapped next exists
        // only once the proxy card has its rule.
        QTRY_COMPARE(item(QStringLiteral("routing-block-count"))->property("label").toString(),
                     QStringLiteral("2 rules"));
        // Tapped on the proxy card, the deletion also takes "ads" out of direct and block. Block
        // drops from two rules to one, leaving the geoip rule "cn".
        tap(QStringLiteral("routing-proxy-rule-0-delete"));
        // The set is saved as a whole, so once block has changed the other lists can be read
        // without waiting.
        QTRY_COMPARE(readSettingsModel()->routingRules().block.size(), 1);
        QVERIFY(readSettingsModel()->routingRules().direct.isEmpty());
        QVERIFY(readSettingsModel()->routingRules().proxy.isEmpty());
        // Deleting a rule must carry the chosen strategy along and not fall back to the default.
        QCOMPARE(readSettingsModel()->routingRules().domainStrategy, QStringLiteral("AsIs"));
    }
};

// Windows, fonts and input events need a GUI application, so the variant without one would not do
// here.
QTEST_MAIN(RoutingManagerTest)
#include "tst_routing_manager.moc"
