/*
 * Checks how a locale name leads to a table of translated messages and what is shown when it leads
 * to none. A name is put in canonical form and widened step by step to candidates; the first that
 * names a table (en, vi or zh_CN) decides, and the catalog registers that table under the
 * requested name. Loading through the delegate registers the table and also moves the current
 * locale name, which later text lookups go by. A text without a translation stays English. Catalog
 * and current name are shared by the process, so they are reset before each test.
 */
#include "AppLocale.h"
#include "AppStrings.h"
#include "AppStringsDelegate.h"
#include "MessageCatalog.h"

#include <QTest>

using namespace quolva;

namespace {

// Changes shared state besides returning the strings: the current locale name moves to the loaded
// one, and a table found for it is registered.
AppStrings load(const QString& localeName) {
    return AppStringsDelegate().loadAppStrings(AppLocale::fromName(localeName));
}

// Resolves a name against the existing tables without registering anything. The result is a null
// string when no candidate matches, which compares equal to the empty strings in the data rows.
QString tableFound(const QString& localeName) {
    const QStringList& names = localeMessagesNames();
    return resolveLocaleName(localeName, [&names](const QString& name) { return names.contains(name); });
}

} // namespace

class MessageLookupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each data row as well, so a row never sees tables or a current name
    // left by the row before it.
    void init() { resetMessageCatalogForTesting(); }

    // Dashes become underscores and a short last part is upper-cased, as zh-Hant-tw to zh_Hant_TW.
    // A four-letter last part is a script and not a region, so zh_hant keeps its case, and a name
    // as short as en-u comes back untouched, dash included.
    void canonicalNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("dash and lower region") << "zh-cn"
                                               << "zh_CN";
        QTest::newRow("lower region") << "en_us"
                                      << "en_US";
        QTest::newRow("already canonical") << "vi_VN"
                                           << "vi_VN";
        QTest::newRow("short name unchanged") << "en"
                                              << "en";
        QTest::newRow("short name with dash unchanged") << "en-u"
                                                        << "en-u";
        QTest::newRow("script kept, region raised") << "zh-Hant-tw"
                                                    << "zh_Hant_TW";
        QTest::newRow("four-letter last part kept") << "zh_hant"
                                                    << "zh_hant";
        QTest::newRow("numeric region") << "es-419"
                                        << "es_419";
    }
    void canonicalNames() {
        QFETCH(QString, name);
        QFETCH(QString, canonical);
        QCOMPARE(canonicalLocaleName(name), canonical);
    }

    // The order of the candidates matters, since the first known one wins: the name as given, its
    // canonical form, the name without its script, then the language alone. An aliased language
    // adds its own candidate right after each step, so iw_IL gives iw_IL, he_IL, iw, he.
    void candidatesAndAliases() {
        QCOMPARE(localeNameCandidates(QStringLiteral("zh-Hant-tw")),
                 QStringList({"zh-Hant-tw", "zh_Hant_TW", "zh_TW", "zh"}));
        QCOMPARE(localeNameCandidates(QStringLiteral("iw_IL")), QStringList({"iw_IL", "he_IL", "iw", "he"}));
        QCOMPARE(localeNameCandidates(QStringLiteral("nb")), QStringList({"nb", "no"}));
        // Any candidate, including the aliased language, finds a known name.
        const auto known = [](const QString& name) { return name == QLatin1String("fil"); };
        // Only fil is known here, so tl_PH can match only after its region is dropped and tl is
        // replaced by its alias.
        QCOMPARE(resolveLocaleName(QStringLiteral("tl_PH"), known), QStringLiteral("fil"));
        // No match gives a null string, not the name that was asked for.
        QVERIFY(resolveLocaleName(QStringLiteral("de_DE"), known).isNull());
    }

    // Widening only takes parts away and never adds any. zh_Hans_CN loses its script and reaches
    // zh_CN, but zh_Hant_TW passes through zh_TW and zh, neither of which is a table, and zh alone
    // does not grow into zh_CN.
    void tableForLocaleName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::newRow("en_US by its language") << "en_US"
                                               << "en";
        QTest::newRow("vi_VN by its language") << "vi_VN"
                                               << "vi";
        QTest::newRow("zh_CN itself") << "zh_CN"
                                      << "zh_CN";
        QTest::newRow("zh-cn by its canonical form") << "zh-cn"
                                                     << "zh_CN";
        QTest::newRow("zh_Hans_CN without its script") << "zh_Hans_CN"
                                                       << "zh_CN";
        // Table names are compared with their case, so EN_gb finds en only because the language is
        // lower-cased on the way.
        QTest::newRow("upper-case language") << "EN_gb"
                                             << "en";
        QTest::newRow("zh alone finds nothing") << "zh"
                                                << "";
        QTest::newRow("zh_TW finds nothing") << "zh_TW"
                                             << "";
        QTest::newRow("zh_Hant_TW finds nothing") << "zh_Hant_TW"
                                                  << "";
        QTest::newRow("unknown language") << "fr_FR"
                                          << "";
        QTest::newRow("empty name") << ""
                                    << "";
    }
    // Checks the same rule twice: by name alone, then through the registration that the app
    // depends on.
    void tableForLocaleName() {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QCOMPARE(tableFound(name), table);
        QCOMPARE(initializeLocaleMessages(name), !table.isEmpty());
        if (table.isEmpty()) {
            // A failed registration does not even create the catalog, so callers have to allow for
            // a null instance.
            QVERIFY(!MessageCatalog::instance());
        } else {
            // The table is filed under the requested name but keeps its own: en_US leads to a
            // table that calls itself en.
            QCOMPARE(MessageCatalog::instance()->registered(name)->localeNameOfMessages(), table);
            // This compares pointers: the given and the canonical name, such as zh-cn and zh_CN,
            // have to share one table object.
            QCOMPARE(MessageCatalog::instance()->registered(canonicalLocaleName(name)),
                     MessageCatalog::instance()->registered(name));
        }
    }

    // There is no widening at this level. en_US finds nothing although an en table exists, so a
    // caller has to resolve the name first.
    void findLocaleMessagesNeedsTheExactName() {
        QCOMPARE(findLocaleMessages(QStringLiteral("zh_CN"))->localeNameOfMessages(),
                 QStringLiteral("zh_CN"));
        QVERIFY(!findLocaleMessages(QStringLiteral("zh")));
        QVERIFY(!findLocaleMessages(QStringLiteral("en_US")));
        QVERIFY(!findLocaleMessages(QStringLiteral("vi_VN")));
    }

    void threeLocalesShowTheirLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("slogan");
        QTest::newRow("en_US") << "en_US"
                               << "Close"
                               << "Smooth · Stable · Blazing Fast";
        QTest::newRow("vi_VN") << "vi_VN"
                               << "Đóng"
                               << "Mượt · Ổn định · Siêu tốc";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "关闭"
                               << "流畅 · 稳定 · 极速";
    }
    void threeLocalesShowTheirLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, close);
        QFETCH(QString, slogan);
        const AppStrings strings = load(locale);
        // The current name is the locale that was asked for, not the name of the table that served
        // it: en_US stays en_US although its table is en.
        QCOMPARE(currentLocaleName(), locale);
        QCOMPARE(strings.close(), close);
        QCOMPARE(strings.welcomeSlogan(), slogan);
    }

    // Each row starts from a translated locale, so a text left over from it would show. The rows
    // after zh_CN also prove that a registered zh_CN table does not serve zh or zh_TW.
    void zhWithoutTheChineseRegionFallsBackToEnglish_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh after vi_VN") << "vi_VN"
                                        << "zh";
        QTest::newRow("zh_TW after vi_VN") << "vi_VN"
                                           << "zh_TW";
        QTest::newRow("zh after zh_CN") << "zh_CN"
                                        << "zh";
        QTest::newRow("zh_TW after zh_CN") << "zh_CN"
                                           << "zh_TW";
        QTest::newRow("zh_Hant_TW after zh_CN") << "zh_CN"
                                                << "zh_Hant_TW";
    }
    void zhWithoutTheChineseRegionFallsBackToEnglish() {
        QFETCH(QString, before);
        QFETCH(QString, locale);
        const AppStringsDelegate delegate;
        // Guards the test itself: the starting locale must really be translated. This load also
        // creates the catalog that the next line reads.
        QVERIFY(load(before).close() != QLatin1String("Close"));
        const QStringList registered = MessageCatalog::instance()->registeredNames();

        const AppLocale appLocale = AppLocale::fromName(locale);
        // Support is decided by language, so zh_TW counts as supported although no table exists
        // for it.
        QVERIFY(delegate.isSupportedAppLocale(appLocale));
        const AppStrings strings = delegate.loadAppStrings(appLocale);
        // The load registers nothing, yet the current name still moves. Keeping the old name would
        // keep showing the old language.
        QCOMPARE(MessageCatalog::instance()->registeredNames(), registered);
        QCOMPARE(currentLocaleName(), locale);
        QCOMPARE(strings.close(), QStringLiteral("Close"));
        QCOMPARE(strings.deviceCountLabel(3), QStringLiteral("3 devices"));
        QCOMPARE(strings.homeServerLabel(), QStringLiteral("Server "));
    }

    // The locale is built from its parts here, so fromName has no hand in the result. A script
    // counts only together with a region: zh with Hans alone becomes zh and shows English, while
    // zh, Hans and CN become zh_Hans_CN and reach the zh_CN table.
    void loadNameRules_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("close");
        QTest::newRow("region upper-cased") << "en"
                                            << ""
                                            << "us"
                                            << "en_US"
                                            << "Close";
        QTest::newRow("script dropped without region") << "zh"
                                                       << "Hans"
                                                       << ""
                                                       << "zh"
                                                       << "Close";
        QTest::newRow("script kept with region") << "zh"
                                                 << "Hans"
                                                 << "CN"
                                                 << "zh_Hans_CN"
                                                 << "关闭";
        QTest::newRow("language alone") << "vi"
                                        << ""
                                        << ""
                                        << "vi"
                                        << "Đóng";
        QTest::newRow("no table still moves the name") << "fr"
                                                       << ""
                                                       << "FR"
                                                       << "fr_FR"
                                                       << "Close";
    }
    void loadNameRules() {
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QString, region);
        QFETCH(QString, current);
        QFETCH(QString, close);
        // Starting from vi_VN makes each row prove a change of the current name, even the vi row,
        // whose text stays the same.
        load(QStringLiteral("vi_VN"));
        const AppStrings strings = AppStringsDelegate().loadAppStrings(AppLocale(language, script, region));
        QCOMPARE(currentLocaleName(), current);
        QCOMPARE(strings.close(), close);
    }

    // The rows hold only the expected texts; the arguments are fixed in the test function. A
    // changed number here, such as the 5 of serverLoadBalancing, has to be changed there too.
    void parameterizedMessagesInEveryLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Makes three rows for one key, named after key and language, such as "errServer vi". The
        // texts are UTF-8 literals and are decoded as such.
        const auto rows = [](const char* key, const char* en, const char* vi, const char* zh) {
            QTest::addRow("%s en", key) << "en_US" << key << QString::fromUtf8(en);
            QTest::addRow("%s vi", key) << "vi_VN" << key << QString::fromUtf8(vi);
            QTest::addRow("%s zh", key) << "zh_CN" << key << QString::fromUtf8(zh);
        };
        rows("deviceCountLabel", "3 devices", "3 thiết bị", "3 台设备");
        rows("errBadRequest", "Invalid request (code 400).", "Yêu cầu không hợp lệ (mã 400).",
             "请求无效（代码 400）。");
        rows("errServer", "The server encountered an error (code 500). Please try again later.",
             "Máy chủ đang gặp sự cố (mã 500). Vui lòng thử lại sau.",
             "服务器发生错误（代码 500），请稍后重试。");
        rows("errUnexpectedStatus", "The server returned an unexpected error code (418).",
             "Máy chủ trả về mã lỗi không mong muốn (418).", "服务器返回了意外的错误代码（418）。");
        rows("homeSkippedServers", " Skipped 2 error server(s). ", " Đã bỏ qua 2 máy chủ lỗi. ",
             " 已跳过 2 个错误服务器。");
        rows("serverLoadBalancing", "Load Balancing · 5 servers", "Load Balancing · 5 máy chủ",
             "负载均衡 · 5 台服务器");
        // Numbers go into the text as they are: zero gets no wording of its own and a negative one
        // is not clamped.
        rows("settingsRoutingDirectCount", "0 direct", "0 trực tiếp", "0 条直连");
        rows("deviceMinutesAgo", "-1 min ago", "-1 phút trước", "-1 分钟前");
        // Both arguments are inserted untranslated, so the result is the same in all three
        // languages.
        rows("errWithDetail", "Bad — try later", "Bad — try later", "Bad — try later");
    }
    void parameterizedMessagesInEveryLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const AppStrings s = load(locale);
        // Stays empty for a key without a branch below, and the comparison then fails. A new key
        // therefore needs both its rows and a branch.
        QString actual;
        if (key == QLatin1String("deviceCountLabel"))
            actual = s.deviceCountLabel(3);
        else if (key == QLatin1String("errBadRequest"))
            actual = s.errBadRequest(400);
        else if (key == QLatin1String("errServer"))
            actual = s.errServer(500);
        else if (key == QLatin1String("errUnexpectedStatus"))
            actual = s.errUnexpectedStatus(418);
        else if (key == QLatin1String("homeSkippedServers"))
            actual = s.homeSkippedServers(2);
        else if (key == QLatin1String("serverLoadBalancing"))
            actual = s.serverLoadBalancing(5);
        else if (key == QLatin1String("settingsRoutingDirectCount"))
            actual = s.settingsRoutingDirectCount(0);
        else if (key == QLatin1String("deviceMinutesAgo"))
            actual = s.deviceMinutesAgo(-1);
        else if (key == QLatin1String("errWithDetail"))
            actual = s.errWithDetail(QStringLiteral("Bad"), QStringLiteral("try later"));
        QCOMPARE(actual, expected);
    }

    void lookupFallsBackToTheEnglishText() {
        load(QStringLiteral("vi_VN"));
        // The first argument is the English text to fall back on, the second the key. An unknown
        // key gives the caller's text back, not the key as AppTexts::text does.
        QCOMPARE(localizedMessage(QStringLiteral("Some text"), QStringLiteral("noSuchKey")),
                 QStringLiteral("Some text"));
        // An empty key: the English text serves as the key.
        QCOMPARE(localizedMessage(QStringLiteral("close"), QString()), QStringLiteral("Đóng"));
        // A parameterized entry given the wrong arguments answers the caller's own text, not a half-made one.
        QCOMPARE(localizedMessage(QStringLiteral("3 devices"), QStringLiteral("deviceCountLabel")),
                 QStringLiteral("3 devices"));
        QCOMPARE(
            localizedMessage(QStringLiteral("a — b"), QStringLiteral("errWithDetail"), {QStringLiteral("a")}),
            QStringLiteral("a — b"));
        // A plain entry ignores arguments.
        QCOMPARE(localizedMessage(QStringLiteral("Close"), QStringLiteral("close"), {1}),
                 QStringLiteral("Đóng"));
    }

    // Nothing is loaded here, so this is the state at program start: texts can be read before any
    // locale has been chosen.
    void beforeAnyRegistrationEveryTextIsEnglish() {
        QVERIFY(!MessageCatalog::instance());
        QCOMPARE(AppStrings().close(), QStringLiteral("Close"));
        QCOMPARE(currentLocaleName(), QStringLiteral("en_US"));
    }

    void unsetCurrentLocaleReadsAsEnUs() {
        // Only the Vietnamese table is registered; the unset name is en_US, which finds none of it.
        QVERIFY(initializeLocaleMessages(QStringLiteral("vi_VN")));
        // Registering a table does not select it. The current name is still unset, so the
        // Vietnamese table goes unused.
        QCOMPARE(AppStrings().close(), QStringLiteral("Close"));
        QCOMPARE(currentLocaleName(), QStringLiteral("en_US"));
        QVERIFY(initializeLocaleMessages(QStringLiteral("zh_CN")));
        // Registering and naming are separate steps here; loadAppStrings does both in one call.
        setCurrentLocaleName(QStringLiteral("zh_CN"));
        QCOMPARE(AppStrings().close(), QStringLiteral("关闭"));
    }

    void cacheFollowsTheCurrentLocale() {
        QCOMPARE(load(QStringLiteral("vi_VN")).reload(), QStringLiteral("Tải lại"));
        QCOMPARE(load(QStringLiteral("en_US")).reload(), QStringLiteral("Reload"));
        QCOMPARE(load(QStringLiteral("zh_CN")).reload(), QStringLiteral("重新加载"));
        // Going back to vi_VN shows that the text kept from the Chinese load is not served again.
        QCOMPARE(load(QStringLiteral("vi_VN")).reload(), QStringLiteral("Tải lại"));
        // A name whose lookup found no table yet finds the table once it is registered.
        resetMessageCatalogForTesting();
        QVERIFY(initializeLocaleMessages(QStringLiteral("vi_VN")));
        // The catalog exists but holds no Chinese table, so the first lookup for this name misses.
        setCurrentLocaleName(QStringLiteral("zh_Hans_CN"));
        QCOMPARE(AppStrings().reload(), QStringLiteral("Reload"));
        QVERIFY(initializeLocaleMessages(QStringLiteral("zh_CN")));
        // The name was not set again in between, so the registration alone has to undo the
        // remembered miss. zh_Hans_CN then reaches zh_CN by dropping its script.
        QCOMPARE(AppStrings().reload(), QStringLiteral("重新加载"));
    }

    void registeredTablesAreNeverReplacedAndBuiltOnce() {
        load(QStringLiteral("en_US"));
        load(QStringLiteral("vi_VN"));
        load(QStringLiteral("en_US"));
        // en_US was loaded twice, yet its table was built once.
        QCOMPARE(localeMessagesBuildCount(QStringLiteral("en")), 1);
        QCOMPARE(localeMessagesBuildCount(QStringLiteral("vi")), 1);
        QCOMPARE(MessageCatalog::instance()->registeredNames(), QStringList({"en_US", "vi_VN"}));

        QVERIFY(initializeLocaleMessages(QStringLiteral("zh-cn")));
        // A name that is not canonical is registered twice, as given and in canonical form; en_US
        // and vi_VN are canonical already and take one entry each.
        QCOMPARE(MessageCatalog::instance()->registeredNames(),
                 QStringList({"en_US", "vi_VN", "zh-cn", "zh_CN"}));
        const LocaleMessages* english = MessageCatalog::instance()->registered(QStringLiteral("en_US"));
        QVERIFY(initializeLocaleMessages(QStringLiteral("en_US")));
        // Registering again succeeds but keeps the same object, so a pointer taken earlier still
        // names the registered table.
        QCOMPARE(MessageCatalog::instance()->registered(QStringLiteral("en_US")), english);
    }

    // fromName does more than canonicalLocaleName: it gives a script its capital, so zh-hant-tw
    // becomes zh_Hant_TW, and it replaces outdated language and region codes, so in becomes id and
    // BU becomes MM. A variant such as 1996 is dropped.
    void appLocaleReadsCodes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("language and region") << "vi_VN"
                                             << "vi_VN";
        QTest::newRow("dash and lower case") << "zh-hant-tw"
                                             << "zh_Hant_TW";
        QTest::newRow("language only") << "zh"
                                       << "zh";
        QTest::newRow("deprecated language iw") << "iw_IL"
                                                << "he_IL";
        QTest::newRow("deprecated language in") << "in"
                                                << "id";
        QTest::newRow("deprecated region BU") << "my_BU"
                                              << "my_MM";
        QTest::newRow("deprecated region ZR") << "fr_ZR"
                                              << "fr_CD";
        QTest::newRow("variant ignored") << "de_DE_1996"
                                         << "de_DE";
        QTest::newRow("numeric region") << "es-419"
                                        << "es_419";
    }
    void appLocaleReadsCodes() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(AppLocale::fromName(name).toString(), text);
    }

    // A QLocale carries a script even when its name shows none, so copying it each time would turn
    // zh_TW into zh_Hant_TW.
    void appLocaleFromQtLocale() {
        QCOMPARE(AppLocale::fromQLocale(QLocale(QStringLiteral("vi_VN"))).toString(),
                 QStringLiteral("vi_VN"));
        QCOMPARE(AppLocale::fromQLocale(QLocale(QStringLiteral("zh_TW"))).toString(),
                 QStringLiteral("zh_TW"));
        // The script only where it is not the usual one for the language and region.
        QCOMPARE(AppLocale::fromQLocale(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia))
                     .toString(),
                 QStringLiteral("sr_Latn_RS"));
        QCOMPARE(AppLocale::fromQLocale(QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia))
                     .toString(),
                 QStringLiteral("sr_RS"));
    }

    // Only the language decides, so en_GB and zh_TW pass without a table of their own name. in_ID
    // is read as id, which is not among the supported languages.
    void supportedLocales_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("supported");
        QTest::newRow("en_GB") << "en_GB" << true;
        QTest::newRow("vi") << "vi" << true;
        QTest::newRow("zh") << "zh" << true;
        QTest::newRow("zh_TW") << "zh_TW" << true;
        QTest::newRow("fr_FR") << "fr_FR" << false;
        QTest::newRow("in (Indonesian)") << "in_ID" << false;
        QTest::newRow("empty") << "" << false;
    }
    void supportedLocales() {
        QFETCH(QString, name);
        QFETCH(bool, supported);
        QCOMPARE(AppStringsDelegate().isSupportedAppLocale(AppLocale::fromName(name)), supported);
    }

    void delegateNeverReloads() {
        const AppStringsDelegate delegate;
        QVERIFY(!delegate.shouldReload(AppStringsDelegate()));
        // This list names languages, not tables: it holds zh, while the Chinese table is zh_CN.
        QCOMPARE(AppStringsDelegate::supportedLanguages(), QStringList({"en", "vi", "zh"}));
    }
};

QTEST_GUILESS_MAIN(MessageLookupTest)
#include "tst_message_lookup.moc"
