/*
 * Tests the settings model together with the preference store it reads and writes. Before each
 * test, init opens an empty store in a temporary directory; most tests then create their own
 * model, change it and compare its properties, its changed signal and the stored values. Two tests
 * switch to a store that cannot write, to see the old value come back. The QML test instead
 * reaches the app's shared model through the AppSettings singleton.
 */
#include "AppSettingsModel.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "SettingsProvider.h"
#include "StoredSettings.h"

#include <QFile>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;

class SettingsModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // QVERIFY returns only from this helper, so after a failed open the calling test still runs
    // on, with the failure recorded.
    void openStoreAt(const QString& path) {
        resetPreferenceStoreForTesting();
        QVERIFY(QCoro::waitFor(openPreferenceStore(path)));
    }

    // A store whose folder is a regular file: every write fails, as on a full disk.
    void openUnwritableStore() {
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Opening must still succeed here, since openStoreAt checks it; the trouble shows only
        // once something is written.
        openStoreAt(blocker + QStringLiteral("/preferences.json"));
    }

private Q_SLOTS:
    // QtTest calls this before every test function and every data row. The file is removed before
    // the store is opened, or values written by the previous row would be loaded again.
    void init() {
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.json")));
        openStoreAt(m_dir.filePath(QStringLiteral("preferences.json")));
    }

    void initialValues() {
        // createSettingsModel hands back a plain pointer, and the unique_ptr takes over deleting
        // it.
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        QCOMPARE(model->title(), QStringLiteral("Quolva"));
        QCOMPARE(model->seedColour(), QColor(QStringLiteral("#D41835")));
        QCOMPARE(model->localeCode(), QString());
        QCOMPARE(model->themeMode(), ThemeMode::system);
        QVERIFY(model->optimizeRouting());
        QVERIFY(!model->loadBalanced());
        QCOMPARE(model->routingRules(), RoutingRuleSet());
        // These names include a region, while the stored locale is a bare language code such as
        // "zh".
        QCOMPARE(model->supportedLocales(),
                 QStringList({QStringLiteral("en_US"), QStringLiteral("vi_VN"), QStringLiteral("zh_CN")}));
    }

    void storedValuesAreLoadedExactly_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("expectedTheme");
        QTest::addColumn<QString>("expectedLocale");
        QTest::newRow("dark, zh") << "dark"
                                  << "zh" << int(ThemeMode::dark) << "zh";
        // Theme names are matched with case, so "Dark" falls back to system. Each setting is
        // judged on its own: the locale "vi" in the same row still loads.
        QTest::newRow("Dark is not dark") << "Dark"
                                          << "vi" << int(ThemeMode::system) << "vi";
        // "zh_CN" is in the supportedLocales list, yet as a stored code it is refused and the
        // locale stays empty.
        QTest::newRow("zh_CN is no language code") << "light"
                                                   << "zh_CN" << int(ThemeMode::light) << "";
        QTest::newRow("unknown") << "blue"
                                 << "fr" << int(ThemeMode::system) << "";
    }
    void storedValuesAreLoadedExactly() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        QFETCH(int, expectedTheme);
        QFETCH(QString, expectedLocale);
        // The writes are awaited before the model is created, so it starts from the stored values.
        // Optimize routing is stored as false because its default is true; storing true would not
        // show that anything was read.
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kTheme, theme)));
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kLocale, locale)));
        QVERIFY(QCoro::waitFor(setBoolPref(prefs::kIsOptimizeRouting, false)));
        QVERIFY(QCoro::waitFor(
            setEncryptedString(prefs::kRoutingManagerRules, R"({"block":[{"type":"geoIp","value":"cn"}]})")));
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        QCOMPARE(int(model->themeMode()), expectedTheme);
        QCOMPARE(model->localeCode(), expectedLocale);
        QVERIFY(!model->optimizeRouting());
        QCOMPARE(model->routingRules().block,
                 RoutingRuleList({{RoutingMatcherType::geoIp, QStringLiteral("cn")}}));
    }

    void settersWriteThrough() {
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        QSignalSpy spy(model.get(), &AppSettingsModel::changed);
        model->setThemeMode(ThemeMode::dark);
        model->setAppLocale(QStringLiteral("en"));
        QVERIFY(QCoro::waitFor(model->setLoadBalanced(true)));
        // Three successful changes give three signals, one each. A failed write would add a second
        // signal for the same change.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(readEncryptedString(prefs::kTheme), std::optional<QString>(QStringLiteral("dark")));
        QCOMPARE(readEncryptedString(prefs::kLocale), std::optional<QString>(QStringLiteral("en")));
        QVERIFY(readBoolPref(prefs::kIsLoadBalanced));
        // The argument matters only in system mode: a dark theme answers true even for false,
        // while the system theme returns what it is given, as the next lines check.
        QVERIFY(model->isDarkMode(false));
        model->setThemeMode(ThemeMode::system);
        QVERIFY(model->isDarkMode(true));
        QVERIFY(!model->isDarkMode(false));
    }

    void failedWriteRestoresTheOldValueWithASecondNotification() {
        openUnwritableStore();
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        QList<bool> seen;
        // The lambda reads the model each time the signal fires, so the list records the value
        // visible at that moment: true while the write is pending, then false once it has failed.
        connect(model.get(), &AppSettingsModel::changed, this, [&] { seen << model->loadBalanced(); });
        QVERIFY(!QCoro::waitFor(model->setLoadBalanced(true)));
        QCOMPARE(seen, QList<bool>({true, false}));
        QVERIFY(!model->loadBalanced());

        QList<RoutingRuleSet> sets;
        connect(model.get(), &AppSettingsModel::changed, this, [&] { sets << model->routingRules(); });
        RoutingRuleSet changed;
        changed.direct = {{RoutingMatcherType::full, QStringLiteral("example.com")}};
        QVERIFY(!QCoro::waitFor(model->setRoutingRules(changed)));
        // The rule set follows the same path as the flag: the changed set is shown first, then the
        // default one, with the setter's task giving false.
        QCOMPARE(sets, QList<RoutingRuleSet>({changed, RoutingRuleSet()}));
    }

    // The settings read from the store at each call: a failed write shows the new
    // value, then the old one, and leaves the old one in the store's copy too.
    void failedWriteOfAStoreReadSettingPutsTheOldValueBack() {
        openUnwritableStore();
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        // Pairs a property name and its expected value with the setter call that should produce
        // it, so one loop can put every setting through the same steps. The property may differ in
        // type from the setter's argument: connectionType reads as the text "vpn" but is set with
        // the enum.
        struct Case {
            const char* property;
            QVariant value;
            std::function<QCoro::Task<bool>(AppSettingsModel&)> set;
        };
        const Case cases[] = {
            {"connectionType", QStringLiteral("vpn"),
             [](AppSettingsModel& m) { return m.setConnectionType(ConnectionType::vpn); }},
            {"dnsPreset", 2, [](AppSettingsModel& m) { return m.setDnsPreset(2); }},
            {"pingMode", 0, [](AppSettingsModel& m) { return m.setPingMode(0); }},
            {"loadBalanceProfile", 1, [](AppSettingsModel& m) { return m.setLoadBalanceProfile(1); }},
            {"autoConnect", true, [](AppSettingsModel& m) { return m.setAutoConnect(true); }},
            {"autoUpdateServer", false, [](AppSettingsModel& m) { return m.setAutoUpdateServer(false); }},
            {"autoUpdateMinutes", 30, [](AppSettingsModel& m) { return m.setAutoUpdateMinutes(30); }},
        };
        for (const Case& c : cases) {
            const QVariant before = model->property(c.property);
            // The new value has to differ from the current one, or the two recorded values would
            // be equal and a restore could not be told from no change.
            QVERIFY2(before != c.value, c.property);
            QVariantList seen;
            const auto watch = connect(model.get(), &AppSettingsModel::changed, this,
                                       [&] { seen << model->property(c.property); });
            QVERIFY2(!QCoro::waitFor(c.set(*model)), c.property);
            // The lambda holds a reference to this turn's seen list. Left connected, it would
            // write to a destroyed list when the next case fires the signal.
            disconnect(watch);
            QCOMPARE(seen, QVariantList({c.value, before}));
            QCOMPARE(model->property(c.property), before);
        }
        // Asks the store directly, without the model, to show that its copy went back to the old
        // value too.
        QCOMPARE(readConnectionType(), ConnectionType::systemProxy);
    }

    // What the settings screen does: bind to AppSettings and change it through a request.
    void qmlSingletonBindsAndRequestsWrite() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Quolva.Settings
            QtObject {
                property string type: AppSettings.connectionType
                property bool autoConnect: AppSettings.autoConnect
                property int minutes: AppSettings.autoUpdateMinutes
                function change() {
                    AppSettings.requestConnectionType("vpn")
                    AppSettings.requestAutoConnect(true)
                    AppSettings.requestAutoUpdateMinutes(45)
                }
            })",
                          QUrl());
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("type").toString(), QStringLiteral("systemProxy"));
        QCOMPARE(view->property("minutes").toInt(), 660);
        // change() starts three requests and gives the test no task to wait on. The QTRY checks
        // below keep the event loop running until the bindings show the new values or the time
        // runs out.
        QMetaObject::invokeMethod(view.get(), "change");
        QTRY_COMPARE(view->property("type").toString(), QStringLiteral("vpn"));
        QTRY_VERIFY(view->property("autoConnect").toBool());
        QTRY_COMPARE(view->property("minutes").toInt(), 45);
        // After the reload, the three values are read through the store functions, so the check
        // does not rest on what the model holds.
        QVERIFY(QCoro::waitFor(reloadPreferences()));
        QCOMPARE(readEncryptedString(prefs::kConnectionType), std::optional<QString>(QStringLiteral("vpn")));
        QVERIFY(readBoolPref(prefs::kIsAutoConnect));
        QCOMPARE(readIntPref(prefs::kAutoUpdateMinutes), std::optional<qint64>(45));
        // The app's one model.
        QCOMPARE(settingsModelIfCreated(), readSettingsModel());
        // Looks the singleton up by module, version and type name; the pointer must be the one
        // readSettingsModel returns, so QML and C++ share their settings.
        QCOMPARE(
            engine.singletonInstance<AppSettingsModel*>(qmlTypeId("Quolva.Settings", 1, 0, "AppSettings")),
            readSettingsModel());
    }

    void disposedModelNotifiesNobody() {
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        QSignalSpy spy(model.get(), &AppSettingsModel::changed);
        model->disposeViewModel();
        // The log line is the only sign that notifyViewModel ran, so its category is switched on
        // first.
        QLoggingCategory::setFilterRules(QStringLiteral("quolva.viewmodel.debug=true"));
        // Has to come before the call. QtTest fails the test if the announced message never
        // arrives, so this proves the notification was attempted while the spy shows that no
        // signal went out.
        QTest::ignoreMessage(QtDebugMsg, "view model notifyListeners");
        model->notifyViewModel();
        QCOMPARE(spy.count(), 0);
        QVERIFY(model->disposed());
    }
};

QTEST_GUILESS_MAIN(SettingsModelTest)
#include "tst_settings_model.moc"
