// The authentication forms' logic without a window: the field checks of the three
// forms, the guest configuration's captcha flag, and the configuration fetch with
// its fallback path.

#include "AccountServices.h"
#include "ApiClient.h"
#include "AppTexts.h"
#include "AuthValidation.h"
#include "CaptchaConfig.h"
#include "FakeBackend.h"
#include "PreferenceStore.h"

#include <QCoroTask>
#include <QTest>

using namespace quolva;
using namespace quolva::test;
using json = nlohmann::ordered_json;

// One fake backend serves the whole program: it is started once and set back before each test. The
// form and captcha parsing tests call plain functions with table rows, while the configuration
// tests drive real requests through the guest client and then read what the backend recorded.
class TestAuthForms : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;

private Q_SLOTS:
    // The English texts must be loaded before any test, because the expected errors are written
    // out as English literals. The backend has to be started before it can be made the deployment.
    void initTestCase() {
        AppTexts::instance()->loadLocale(QStringLiteral("en_US"));
        QVERIFY(QCoro::waitFor(openPreferenceStore()));
        QVERIFY(m_backend.start());
        m_backend.useAsDeployment();
    }

    // Qt Test calls this before every data row, not just every function. The recorded requests
    // must go each time, since the configuration tests compare the complete list and would
    // otherwise see those of the row before.
    void init() {
        m_backend.clearRequests();
        m_backend.clearSwitches();
        m_backend.account().captchaEnabled = false;
    }

    // Each field is judged on its own, so one call can report several errors at once. The minimum
    // is 8 characters. The emoji row has 4 emoji and 3 letters: 7 characters, too short, though
    // its 11 UTF-16 units would pass a check on QString's size.
    void registerChecksEveryField_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QStringList>("errors"); // e-mail, password, confirmation
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << QStringList{"Please enter email", "Please enter password",
                                                  "Please confirm password"};
        // An empty confirmation differs from "abc" too, but it gets the request to confirm and not
        // the mismatch text.
        QTest::newRow("3 characters, empty confirmation")
            << "a@b.c"
            << "abc"
            << "" << QStringList{"", "Password must be at least 8 characters", "Please confirm password"};
        // The two differ only in the case of the last letter, which is enough for a mismatch.
        QTest::newRow("mismatch") << "a@b.c"
                                  << "abcdefgh"
                                  << "abcdefgH" << QStringList{"", "", "Passwords do not match"};
        // A password that is too short does not stop the comparison: "abc" has 3 characters and
        // also differs from "abd", so both errors appear.
        QTest::newRow("short and mismatched at once")
            << ""
            << "abc"
            << "abd"
            << QStringList{"Please enter email", "Password must be at least 8 characters",
                           "Passwords do not match"};
        QTest::newRow("8 characters match") << "a@b.c"
                                            << "abcdefgh"
                                            << "abcdefgh" << QStringList{"", "", ""};
        // Characters, not UTF-16 units: four emoji are four characters.
        QTest::newRow("astral characters count once")
            << "a@b.c"
            << "\U0001F600\U0001F600\U0001F600\U0001F600abc"
            << "\U0001F600\U0001F600\U0001F600\U0001F600abc"
            << QStringList{"", "Password must be at least 8 characters", ""};
    }
    void registerChecksEveryField() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QStringList, errors);
        const RegisterFieldErrors got = validateRegisterForm(email, password, confirm);
        QCOMPARE((QStringList{got.email, got.password, got.confirm}), errors);
        // ok() must agree with the texts: true exactly when all three are empty.
        QCOMPARE(got.ok(), errors == QStringList({"", "", ""}));
    }

    // The reset form has a code field and a lower minimum than registration: 6 characters, with 5
    // and 6 tested on either side of the limit. The code only has to be filled in; "1" passes.
    void resetChecksInItsOrder_data() {
        QTest::addColumn<QStringList>("fields"); // e-mail, code, password, confirmation
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("all empty") << QStringList{"", "", "", ""}
                                   << QStringList{"Please enter email", "Please enter verification code",
                                                  "Please enter password", "Please confirm password"};
        QTest::newRow("5 characters") << QStringList{"a@b.c", "1", "12345", "12345"}
                                      << QStringList{"", "", "Password must be at least 6 characters", ""};
        QTest::newRow("6 characters pass")
            << QStringList{"a@b.c", "1", "123456", "123456"} << QStringList{"", "", "", ""};
        QTest::newRow("empty confirmation: no mismatch")
            << QStringList{"a@b.c", "1", "123456", ""} << QStringList{"", "", "", "Please confirm password"};
        QTest::newRow("filled, different confirmation") << QStringList{"a@b.c", "1", "123456", "654321"}
                                                        << QStringList{"", "", "", "Passwords do not match"};
        // An empty password does not silence the confirmation check: "x" differs from the empty
        // text, so both fields show an error.
        QTest::newRow("empty password, filled confirmation")
            << QStringList{"a@b.c", "1", "", "x"}
            << QStringList{"", "", "Please enter password", "Passwords do not match"};
    }
    void resetChecksInItsOrder() {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, errors);
        const ResetFieldErrors got = validateResetForm(fields[0], fields[1], fields[2], fields[3]);
        QCOMPARE((QStringList{got.email, got.code, got.password, got.confirm}), errors);
    }

    // Each row is a server answer with the expected parse result. "ok" means the answer could be
    // understood, which is separate from "enabled": a captcha that is off is still a success. A
    // missing flag, or a captcha switched on without a usable key, is a failure with its own text.
    void captchaFlag_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("error");
        const QString missing = QString::fromLatin1(kCaptchaMissingFlag);
        const QString noKey = QString::fromLatin1(kCaptchaMissingSiteKey);
        QTest::newRow("0 in data") << QByteArray(R"({"data":{"is_recaptcha":0}})") << true << false << "";
        // The blanks around the key are part of the case: the test expects "k", so the parser has
        // to trim it.
        QTest::newRow("1 with a key")
            << QByteArray(R"({"data":{"is_recaptcha":1,"recaptcha_site_key":" k "}})") << true << true << "";
        QTest::newRow("TRUE as a text")
            << QByteArray(R"({"data":{"is_recaptcha":"TRUE","recaptcha_site_key":"k"}})") << true << true
            << "";
        QTest::newRow("text 1 with spaces")
            << QByteArray(R"({"data":{"is_recaptcha":" 1 ","recaptcha_site_key":"k"}})") << true << true
            << "";
        QTest::newRow("bool true") << QByteArray(R"({"is_recaptcha":true,"recaptcha_site_key":"k"})") << true
                                   << true << "";
        // Of the texts, "TRUE" and " 1 " switch the captcha on, while "yes" counts as off and not
        // as an error. As it is off, no site key is needed.
        QTest::newRow("text yes is off")
            << QByteArray(R"({"data":{"is_recaptcha":"yes"}})") << true << false << "";
        QTest::newRow("null counts as present and off")
            << QByteArray(R"({"data":{"is_recaptcha":null}})") << true << false << "";
        // A null "data" does not hide a flag beside it; the parser then looks at the top level.
        QTest::newRow("flag at the top when data is null")
            << QByteArray(R"({"data":null,"is_recaptcha":0})") << true << false << "";
        QTest::newRow("data as a JSON text")
            << QByteArray(R"({"data":"{\"is_recaptcha\":0}"})") << true << false << "";
        // Here the outer JSON value is a string whose content is the real object, so it takes a
        // second parse to reach "data".
        QTest::newRow("whole answer as a JSON text")
            << QByteArray(R"("{\"data\":{\"is_recaptcha\":0}}")") << true << false << "";
        QTest::newRow("no flag") << QByteArray(R"({"data":{"tos_url":null}})") << false << false << missing;
        QTest::newRow("data a list") << QByteArray(R"({"data":[]})") << false << false << missing;
        // The answer is a valid JSON string, which the test's own json::parse accepts; it is the
        // text inside, "<html>", that is not JSON.
        QTest::newRow("not JSON") << QByteArray(R"("<html>")") << false << false << missing;
        QTest::newRow("on without a key")
            << QByteArray(R"({"data":{"is_recaptcha":1}})") << false << false << noKey;
        // Two blanks trim to nothing, so this counts as no key, just like the null in the next
        // row.
        QTest::newRow("on with a blank key")
            << QByteArray(R"({"data":{"is_recaptcha":1,"recaptcha_site_key":"  "}})") << false << false
            << noKey;
        QTest::newRow("on with a null key")
            << QByteArray(R"({"data":{"is_recaptcha":1,"recaptcha_site_key":null}})") << false << false
            << noKey;
    }
    void captchaFlag() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(bool, enabled);
        QFETCH(QString, error);
        const CaptchaConfigResult result = parseCaptchaConfig(json::parse(answer.toStdString()));
        QCOMPARE(result.ok(), ok);
        QCOMPARE(result.error, error);
        // The config is looked at only after a success. An expected "off" also requires an empty
        // site key, so a row cannot pass with a key left over.
        if (ok) {
            QCOMPARE(result.config->enabled, enabled);
            QCOMPARE(result.config->siteKey, enabled ? QStringLiteral("k") : QString());
        }
    }

    // The second path matters only once the first has failed, so "second fails" is not combined
    // with a first path that answers. When both fail, the error comes from the second: the first
    // gives a 404, yet the text speaks of the missing flag.
    void configFallsBackToTheSecondPath_data() {
        QTest::addColumn<bool>("firstFails");
        QTest::addColumn<bool>("secondFails");
        QTest::addColumn<QString>("outcome"); // "off", or the start of the error
        QTest::newRow("first answers") << false << false << "off";
        QTest::newRow("first fails, second answers") << true << false << "off";
        QTest::newRow("both fail")
            << true << true << "Unable to load registration config: Captcha config is missing is_recaptcha";
    }
    void configFallsBackToTheSecondPath() {
        QFETCH(bool, firstFails);
        QFETCH(bool, secondFails);
        QFETCH(QString, outcome);
        if (firstFails)
            m_backend.failWith(QString::fromLatin1(api::kGuestConfigV1), 404);
        // A second path that answers without the flag fails on the parse, not the request.
        m_backend.setAnswer(QString::fromLatin1(api::kGuestConfigV3),
                            secondFails ? FakeAnswer::json({{"data", json::object()}})
                                        : FakeAnswer::json({{"data", {{"is_recaptcha", 0}}}}));
        // Trailing slashes on the base still give single-slash paths.
        const CaptchaConfigResult result = QCoro::waitFor(
            fetchRegistrationConfig(guestApiClient(), m_backend.baseUrl() + QStringLiteral("///")));
        QCOMPARE(result.ok() ? QStringLiteral("off") : result.error, outcome);

        // Comparing the whole list proves the order and the number of requests: one when the first
        // path answers, two when it fails, and no repeats.
        QStringList paths;
        for (const RecordedRequest& request : m_backend.requests()) {
            paths << QString::fromLatin1(request.target);
            QVERIFY(!request.hasHeader("authorization")); // the guest client sends no token
        }
        QStringList expected{QStringLiteral("/api/v1/guest/comm/config")};
        if (firstFails)
            expected << QStringLiteral("/api/v3/guest/comm/config");
        QCOMPARE(paths, expected);
    }

    // Nesting of 100000 levels must end in an ordinary error and not exhaust the stack. The first
    // path sends it as the answer itself. The second hides it in a text, so the outer JSON is
    // shallow and the depth shows only when the text is parsed.
    void overDeepGuestConfigIsBadData() {
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        // As the answer itself, on both paths, and as the JSON text of its data.
        m_backend.setAnswer(QString::fromLatin1(api::kGuestConfigV1), FakeAnswer::deeplyNested(100000));
        m_backend.setAnswer(
            QString::fromLatin1(api::kGuestConfigV3),
            FakeAnswer::json({{"data", ("{\"is_recaptcha\":0,\"x\":" + deep + "}").toStdString()}}));
        const CaptchaConfigResult result =
            QCoro::waitFor(fetchRegistrationConfig(guestApiClient(), m_backend.baseUrl()));
        QVERIFY(!result.ok());
        // The text does hold "is_recaptcha":0, but a text nested too deeply is refused as a whole,
        // so the flag counts as missing.
        QCOMPARE(result.error,
                 QString::fromLatin1(kCaptchaUnavailable) + QString::fromLatin1(kCaptchaMissingFlag));
        // Two requests show that the first bad answer led on to the second path instead of ending
        // the fetch.
        QCOMPARE(m_backend.requests().size(), 2);
    }

    // The page is built on the second address, the site, and not on the API host. The site's two
    // trailing slashes must shrink to the single one before "#".
    void webRegisterPageIsOnTheSite() {
        const BackendEndpoints endpoints{QStringLiteral("https://api.example.com"),
                                         QStringLiteral("https://www.example.com//")};
        QCOMPARE(webRegisterUrl(endpoints).toString(), QStringLiteral("https://www.example.com/#/register"));
    }
};

// The guiless main creates a QCoreApplication, which is enough here as no test opens a window. The
// moc file is included because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestAuthForms)
#include "tst_auth_forms.moc"
