/*
 * Checks how AppSettingsModel loads its values from the preference store, writes changes back and
 * tells its listeners. Before each test an empty store is opened in a temporary folder; a test
 * then creates its own model and compares what the model and the store report. The store is shared
 * by the process and a new model is expected to hold the stored values at once, so a test writes
 * them before creating the model. One test swaps in a store that cannot be written, to see a
 * change undone.
 */
#include "AppSettingsModel.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;

class SettingsModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    void openStoreAt(const QString& path)
    {
        // The store is process-wide, so the one left by an earlier open is reset before another
        // path is opened.
        resetPreferenceStoreForTesting();
        QVERIFY(QCoro::waitFor(openPreferenceStore(path)));
    }

    // A store whose folder is a regular file: every write fails, as on a full disk.
    void openUnwritableStore()
    {
        // A path below a regular file cannot be created whatever the user's rights, so this works
        // for root too, where a read-only folder would not. Opening the store must still succeed;
        // only writes fail.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        openStoreAt(blocker + QStringLiteral("/preferences.json"));
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before every test and every data row; removing the file first keeps
        // values stored by one row out of the next.
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.json")));
        openStoreAt(m_dir.filePath(QStringLiteral("preferences.json")));
    }

    void initialValues()
    {
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        QCOMPARE(model->title(), QStringLiteral("Quolva"));
        QCOMPARE(model->seedColour(), QColor(QStringLiteral("#D41835")));
        QCOMPARE(model->localeCode(), QString());
        QCOMPARE(model->themeMode(), ThemeMode::system);
        QVERIFY(model->optimizeRouting());
        QVERIFY(!model->loadBalanced());
        QCOMPARE(model->routingRules(), RoutingRuleSet());
        QCOMPARE(model->supportedLocales(),
                 QStringList({QStringLiteral("en_US"), QStringLiteral("vi_VN"), QStringLiteral("zh_CN")}));
    }

    // Names match exactly: Dark with a capital falls back to the system theme, and zh_CN gives an
    // empty locale because a language code is expected here, though supportedLocales() lists full
    // names.
    void storedValuesAreLoadedExactly_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("expectedTheme");
        QTest::addColumn<QString>("expectedLocale");
        QTest::newRow("dark, zh") << "dark" << "zh" << int(ThemeMode::dark) << "zh";
        QTest::newRow("Dark is not dark") << "Dark" << "vi" << int(ThemeMode::system) << "vi";
        QTest::newRow("zh_CN is no language code") << "light" << "zh_CN" << int(ThemeMode::light) << "";
        QTest::newRow("unknown") << "blue" << "fr" << int(ThemeMode::system) << "";
    }
    void storedValuesAreLoadedExactly()
    {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        QFETCH(int, expectedTheme);
        QFETCH(QString, expectedLocale);
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kTheme, theme)));
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kLocale, locale)));
        QVERIFY(QCoro::waitFor(setBoolPref(prefs::kIsOptimizeRouting, false)));
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kRoutingManagerRules,
                                                  R"({"block":[{"type":"geoIp","value":"cn"}]})")));
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        QCOMPARE(int(model->themeMode()), expectedTheme);
        QCOMPARE(model->localeCode(), expectedLocale);
        QVERIFY(!model->optimizeRouting());
        QCOMPARE(model->routingRules().block, RoutingRuleList({{RoutingMatcherType::geoIp, QStringLiteral("cn")}}));
    }

    void settersWriteThrough()
    {
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        QSignalSpy spy(model.get(), &AppSettingsModel::changed);
        model->setThemeMode(ThemeMode::dark);
        model->setAppLocale(QStringLiteral("en"));
        // Only this setter is awaited, yet the reads below expect all three values in the store
        // once it finishes.
        QVERIFY(QCoro::waitFor(model->setLoadBalanced(true)));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(readEncryptedString(prefs::kTheme), std::optional<QString>(QStringLiteral("dark")));
        QCOMPARE(readEncryptedString(prefs::kLocale), std::optional<QString>(QStringLiteral("en")));
        QVERIFY(readBoolPref(prefs::kIsLoadBalanced));
        // The argument stands for the system's own setting: the dark theme ignores it, the system
        // theme returns it unchanged.
        QVERIFY(model->isDarkMode(false));
        model->setThemeMode(ThemeMode::system);
        QVERIFY(model->isDarkMode(true));
        QVERIFY(!model->isDarkMode(false));
    }

    void failedWriteRestoresTheOldValueWithASecondNotification()
    {
        openUnwritableStore();
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        QList<bool> seen;
        // Reading the model inside the slot records the value as it stood at each signal: true
        // when the change is applied, false when the failed write is rolled back.
        connect(model.get(), &AppSettingsModel::changed, this, [&] { seen << model->loadBalanced(); });
        QVERIFY(!QCoro::waitFor(model->setLoadBalanced(true)));
        QCOMPARE(seen, QList<bool>({true, false}));
        QVERIFY(!model->loadBalanced());

        QList<RoutingRuleSet> sets;
        connect(model.get(), &AppSettingsModel::changed, this, [&] { sets << model->routingRules(); });
        RoutingRuleSet changed;
        changed.direct = {{RoutingMatcherType::full, QStringLiteral("example.com")}};
        QVERIFY(!QCoro::waitFor(model->setRoutingRules(changed)));
        QCOMPARE(sets, QList<RoutingRuleSet>({changed, RoutingRuleSet()}));
    }

    void disposedModelNotifiesNobody()
    {
        std::unique_ptr<AppSettingsModel> model(AppSettingsModel::createSettingsModel());
        QSignalSpy spy(model.get(), &AppSettingsModel::changed);
        model->disposeViewModel();
        // ignoreMessage() fails the test if the message never comes, so the category must be
        // switched on. The message proves that the call got through, and the empty spy that no
        // signal followed.
        QLoggingCategory::setFilterRules(QStringLiteral("quolva.viewmodel.debug=true"));
        QTest::ignoreMessage(QtDebugMsg, "view model notifyListeners");
        model->notifyViewModel();
        QCOMPARE(spy.count(), 0);
        QVERIFY(model->disposed());
    }
};

QTEST_GUILESS_MAIN(SettingsModelTest)
#include "tst_settings_model.moc"
