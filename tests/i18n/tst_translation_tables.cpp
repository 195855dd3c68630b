#include "AppStrings.h"
#include "LocaleMessages.h"
#include "MessageCatalog.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quolva;

namespace {

const LocaleMessages& table(const QString& name) {
    const LocaleMessages* messages = findLocaleMessages(name);
    Q_ASSERT(messages);
    return *messages;
}

// Sample arguments that fit a message.
QVariantList sampleArguments(const Message& message) {
    switch (message.argumentCount()) {
    case 1:
        return {7};
    case 2:
        return {QStringLiteral("Oops"), QStringLiteral("details")};
    default:
        return {};
    }
}

QString textOf(const QString& tableName, const QString& key) {
    const Message* message = table(tableName).message(key);
    return message ? (*message)(sampleArguments(*message)) : QString();
}

// Calls the AppStrings accessor of the key through the meta-object, with the sample arguments.
QString callAccessor(const QString& key, const QVariantList& args) {
    const QMetaObject& meta = AppStrings::staticMetaObject;
    AppStrings strings;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (QString::fromLatin1(method.name()) != key)
            continue;
        QString result;
        bool ok = false;
        if (args.isEmpty())
            ok = method.invokeOnGadget(&strings, Q_RETURN_ARG(QString, result));
        else if (args.size() == 1)
            ok = method.invokeOnGadget(&strings, Q_RETURN_ARG(QString, result),
                                       Q_ARG(int, args.at(0).toInt()));
        else
            ok = method.invokeOnGadget(&strings, Q_RETURN_ARG(QString, result),
                                       Q_ARG(QString, args.at(0).toString()),
                                       Q_ARG(QString, args.at(1).toString()));
        return ok ? result : QStringLiteral("<invoke failed>");
    }
    return QStringLiteral("<no accessor>");
}

QSet<QString> toSet(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

class TranslationTablesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetMessageCatalogForTesting(); }

    void everyTableAnswersTheSameKeys() {
        QStringList accessorNames;
        const QMetaObject& meta = AppStrings::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            accessorNames.append(QString::fromLatin1(meta.method(i).name()));
        QCOMPARE(accessorNames.size(), 390);
        QCOMPARE(toSet(accessorNames).size(), 390);
        QCOMPARE(AppStrings::keys(), accessorNames);

        const QSet<QString> keys = toSet(AppStrings::keys());
        for (const QString& name : localeMessagesNames()) {
            QCOMPARE(table(name).size(), 390);
            QCOMPARE(toSet(table(name).keys()), keys);
        }

        QStringList sorted = AppStrings::keys();
        sorted.sort();
        QCOMPARE(AppStrings::keys(), sorted);
    }

    void messagesTakeTheSameArgumentsInEveryTable() {
        int parameterized = 0;
        for (const QString& key : AppStrings::keys()) {
            const Message* english = table(QStringLiteral("en")).message(key);
            parameterized += english->argumentCount() > 0 ? 1 : 0;
            for (const QString& name : localeMessagesNames()) {
                QVERIFY2(table(name).message(key)->kind() == english->kind(), qPrintable(name + u' ' + key));
                QVERIFY2(!textOf(name, key).trimmed().isEmpty(), qPrintable(name + u' ' + key));
                QVERIFY2(!textOf(name, key).contains(u'\n'), qPrintable(name + u' ' + key));
            }
        }
        QCOMPARE(parameterized, 18);
    }

    // Each accessor answers the table of the current locale, and its own English default
    // (seen under a locale without a table) is the English table's text.
    void accessorsAnswerTheirTable_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("tableName");
        QTest::newRow("no table: English defaults") << "fr_FR"
                                                    << "en";
        QTest::newRow("en_US") << "en_US"
                               << "en";
        QTest::newRow("vi_VN") << "vi_VN"
                               << "vi";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "zh_CN";
    }
    void accessorsAnswerTheirTable() {
        QFETCH(QString, locale);
        QFETCH(QString, tableName);
        QVERIFY(initializeLocaleMessages(QStringLiteral("vi_VN")));
        initializeLocaleMessages(locale);
        setCurrentLocaleName(locale);
        for (const QString& key : AppStrings::keys()) {
            const Message* message = table(tableName).message(key);
            QCOMPARE(callAccessor(key, sampleArguments(*message)), textOf(tableName, key));
        }
    }

    void translationsDifferFromEnglishExceptWhereKept_data() {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QStringList>("kept");
        const QStringList everywhere{"contactTelegram", "contactWhatsApp", "contactZalo", "settingsDns",
                                     "errWithDetail"};
        QTest::newRow("vi") << "vi"
                            << everywhere + QStringList{"aboutWebsite",          "contactHotline",
                                                        "forgotLabelEmail",      "loginHintEmail",
                                                        "settingsLoadBalancing", "settingsRoutingManager",
                                                        "settingsThemeAuto"};
        QTest::newRow("zh_CN") << "zh_CN" << everywhere;
    }
    void translationsDifferFromEnglishExceptWhereKept() {
        QFETCH(QString, tableName);
        QFETCH(QStringList, kept);
        setSupportChannelHandle(QStringLiteral("@help"));
        QStringList same;
        for (const QString& key : AppStrings::keys()) {
            if (textOf(tableName, key) == textOf(QStringLiteral("en"), key))
                same.append(key);
        }
        setSupportChannelHandle(QString());
        kept.sort();
        QCOMPARE(same, kept);
    }

    void quotedTexts_data() {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const auto rows = [](const char* key, const char* en, const char* vi, const char* zh) {
            QTest::addRow("%s en", key) << "en" << key << QString::fromUtf8(en);
            QTest::addRow("%s vi", key) << "vi" << key << QString::fromUtf8(vi);
            QTest::addRow("%s zh", key) << "zh_CN" << key << QString::fromUtf8(zh);
        };
        rows("appUpdateDownloadFailed",
             "Update download failed: ", "Tải bản cập nhật thất bại: ", "更新下载失败：");
        rows("appUpdateDownloadedBytes", "Downloaded: ", "Đã tải: ", "已下载：");
        rows("appUpdateEta", "Remaining ~ ", "Còn lại ~ ", "剩余 ~ ");
        rows("appUpdateFailedWith", "Installation failed: ", "Cài đặt thất bại: ", "安装失败：");
        rows("appUpdateNewVersion", "New version: ", "Phiên bản mới: ", "新版本：");
        rows("contactCannotOpenLink", "Cannot open link: ", "Không thể mở liên kết: ", "无法打开链接：");
        rows("dnsSelected", "Selected: ", "Đã chọn: ", "已选择：");
        rows("homeConfigError", "Cannot create config: ", "Không thể tạo cấu hình: ", "无法创建配置：");
        rows("homeServerLabel", "Server ", "Máy chủ ", "服务器 ");
        rows("loginNoAccount", "Don't have an account? ", "Chưa có tài khoản? ", "还没有账户？");
        rows("registerAgreePrefix", "I have read and agree to ", "Tôi đã đọc và đồng ý ", "我已阅读并同意");
        rows("registerHasAccount", "Already have an account? ", "Đã có tài khoản? ", "已有账户？");
        rows("serverDownloadError", "Download error: ", "Download lỗi: ", "下载错误：");
        rows("switchPlanError", "Error: ", "Lỗi: ", "错误：");
        rows("appUpdateFileTooSmall", "Downloaded file is too small (", "File tải về quá nhỏ (",
             "下载的文件过小（");
        rows("appUpdateFileTooSmallSuffix", "), may be a bad download.", "), có thể tải lỗi.",
             "），可能下载出错。");
        rows("deviceRemoved", "Removed ", "Đã gỡ ", "已移除 ");
        rows("welcomeSlogan", "Smooth · Stable · Blazing Fast", "Mượt · Ổn định · Siêu tốc",
             "流畅 · 稳定 · 极速");
        rows("homeNoActivityLogs", "Quolva does not store activity logs",
             "Quolva không lưu nhật ký hoạt động", "Quolva 不存储活动日志");
        rows("contactTelegramSub", "@help · русский / Vietnamese", "@help · русский / tiếng Việt",
             "@help · 俄语 / 越南语");
        rows("aboutWebsite", "Website", "Website", "网站");
        rows("contactHotline", "Hotline", "Hotline", "热线");
        rows("loginHintEmail", "Email", "Email", "邮箱");
        rows("settingsLoadBalancing", "Load Balancing", "Load Balancing", "负载均衡");
        rows("settingsRoutingManager", "Routing Manager", "Routing Manager", "路由管理器");
        rows("settingsThemeAuto", "Auto", "Auto", "自动");
        rows("errWithDetail", "Oops — details", "Oops — details", "Oops — details");
    }
    void quotedTexts() {
        QFETCH(QString, tableName);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        setSupportChannelHandle(QStringLiteral("@help"));
        QCOMPARE(textOf(tableName, key), expected);
        setSupportChannelHandle(QString());
    }

    void telegramRowWithoutAHandle() {
        setSupportChannelHandle(QString());
        QCOMPARE(textOf(QStringLiteral("vi"), QStringLiteral("contactTelegramSub")),
                 QStringLiteral("русский / tiếng Việt"));
    }

    void productNameStaysInEveryLanguage() {
        for (const QString& key : AppStrings::keys()) {
            if (!textOf(QStringLiteral("en"), key).contains(QLatin1String("Quolva")))
                continue;
            QVERIFY2(textOf(QStringLiteral("vi"), key).contains(QLatin1String("Quolva")), qPrintable(key));
            QVERIFY2(textOf(QStringLiteral("zh_CN"), key).contains(QLatin1String("Quolva")), qPrintable(key));
        }
    }

    // Vietnamese keeps the English closing "!!" and the spaces at both ends (the joined texts rely on them).
    void vietnameseKeepsClosingMarksAndEdges() {
        for (const QString& key : AppStrings::keys()) {
            const QString en = textOf(QStringLiteral("en"), key);
            const QString vi = textOf(QStringLiteral("vi"), key);
            QVERIFY2(en.endsWith(QLatin1String("!!")) == vi.endsWith(QLatin1String("!!")), qPrintable(key));
            QVERIFY2(en.startsWith(u' ') == vi.startsWith(u' '), qPrintable(key));
            QVERIFY2(en.endsWith(u' ') == vi.endsWith(u' '), qPrintable(key));
        }
    }

    // Chinese uses full-width punctuation; the geosite and geoip examples and domain names keep theirs.
    void chineseUsesFullWidthPunctuation() {
        static const QRegularExpression examples(QStringLiteral(
            "vn, google, category-ads-all|vn, private|vn, google|[A-Za-z0-9*]+(\\.[A-Za-z0-9]+)+"));
        static const QRegularExpression halfWidth(QStringLiteral("[,:!()?;]|\\.(\\s|$)|\\.\\.\\."));
        for (const QString& key : AppStrings::keys()) {
            const QString en = textOf(QStringLiteral("en"), key);
            QString zh = textOf(QStringLiteral("zh_CN"), key);
            zh.remove(examples);
            if (key == QLatin1String("errWithDetail"))
                continue;
            QVERIFY2(!zh.contains(halfWidth), qPrintable(key + QStringLiteral(": ") + zh));
            if (en.endsWith(QLatin1String("!!")))
                QVERIFY2(zh.endsWith(u'！'), qPrintable(key));
        }
    }
};

QTEST_GUILESS_MAIN(TranslationTablesTest)
#include "tst_translation_tables.moc"
