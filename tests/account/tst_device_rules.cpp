// The device list's rules without a window: reading the backend's list, telling
// this machine by its hint, the shown names and platforms, the removal answer,
// the plan's slots from the stored subscription info, and a row's texts.

#include "AppTexts.h"
#include "DeviceNames.h"
#include "DeviceRecords.h"
#include "DeviceSlots.h"
#include "DeviceTexts.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "SubscriptionInfo.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTest>

using namespace quolva;
using json = nlohmann::ordered_json;

// QtTest keeps column values by their meta-type, so a json column and its QFETCH need the type
// declared. The macro has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(json)

namespace {

UserDevice named(const QString& name) {
    UserDevice device;
    device.deviceName = name;
    return device;
}

UserDevice hinted(const QString& hint) {
    UserDevice device;
    device.hwidHint = hint;
    return device;
}

// 32 characters with a different start and end: the first 12 are 0123456789ab, the last 12 are
// 456789abcdef, and the first 6 joined to the last 6 give 012345abcdef.
const QString kHwid = QStringLiteral("0123456789abcdef0123456789abcdef");

} // namespace

// Much of this is tables of input and expected result for calls on plain values. Two things are
// shared by the whole program and outlive a test: the loaded locale and the preference store. A
// test that changes one of them has to put it back.
class TestDeviceRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        AppTexts::instance()->loadLocale(QStringLiteral("en_US"));
        QVERIFY(QCoro::waitFor(openPreferenceStore()));
    }

    void listKeepsValidDevicesNewestFirst() {
        // Five elements go in and two come out. The text element, the device with id 0 and the one
        // whose subscription is "x" are dropped, even though two of them have the newest
        // last_seen_at. Device 7 is read from lenient forms: "7" gives 7, 2.9 gives 2, "300" gives
        // 300, the padded texts are trimmed with their case kept, and a null address becomes an
        // empty string.
        const json answer = json::parse(R"({"data": [
            {"id": 5, "subscription_id": 2, "last_seen_at": 100, "first_ip": "1.1.1.1"},
            "a text element",
            {"id": "7", "subscription_id": 2.9, "last_seen_at": "300",
             "hwid_hint": "  AbC  ", "device_name": " Pixel 8 ", "last_ip": null},
            {"id": 0, "subscription_id": 2, "last_seen_at": 999},
            {"id": 9, "subscription_id": "x", "last_seen_at": 999}
        ]})");
        const auto devices = parseDeviceList(answer);
        QVERIFY(devices);
        QCOMPARE(devices->size(), 2);
        const UserDevice& first = devices->at(0);
        QCOMPARE(first.id, 7);
        QCOMPARE(first.subscriptionId, 2);
        QCOMPARE(first.lastSeenAt, 300);
        QCOMPARE(first.hwidHint, QStringLiteral("AbC"));
        QCOMPARE(first.deviceName, QStringLiteral("Pixel 8"));
        QCOMPARE(first.lastIp, QString());
        QCOMPARE(devices->at(1).id, 5);
        QCOMPARE(devices->at(1).lastSeenAt, 100);
    }

    // A device with no last_seen_at reads as 0, and since the list runs from newest to oldest it
    // goes behind the one seen at 5, though it came first in the answer.
    void devicesWithoutActivityEndLast() {
        const auto devices = parseDeviceList(json::parse(
            R"({"data": [{"id": 1, "subscription_id": 1}, {"id": 2, "subscription_id": 1, "last_seen_at": 5}]})"));
        QVERIFY(devices);
        QCOMPARE(devices->at(0).id, 2);
        QCOMPARE(devices->at(1).lastSeenAt, 0);
    }

    void answersOfTheWrongFormAreNoList_data() {
        QTest::addColumn<json>("answer");
        QTest::newRow("data is an object") << json::parse(R"({"data": {"id": 1, "subscription_id": 1}})");
        QTest::newRow("a bare list") << json::parse(R"([{"id": 1, "subscription_id": 1}])");
        QTest::newRow("no data") << json::parse(R"({"devices": []})");
        QTest::newRow("data is null") << json::parse(R"({"data": null})");
        QTest::newRow("a text") << json("{\"data\": []}");
    }
    void answersOfTheWrongFormAreNoList() {
        QFETCH(json, answer);
        // The wrong form gives no value, not an empty list, so a caller can tell a failed load
        // from an account that has no devices.
        QVERIFY(!parseDeviceList(answer));
    }

    void lenientIntegers_data() {
        QTest::addColumn<json>("value");
        QTest::addColumn<qint64>("expected"); // -999: none
        QTest::newRow("integer") << json(42) << qint64(42);
        QTest::newRow("negative float truncates toward zero") << json(-2.9) << qint64(-2);
        QTest::newRow("text") << json("300") << qint64(300);
        QTest::newRow("text with blanks") << json(" 12 ") << qint64(12);
        // A fraction is cut off when it comes as a number, as -2.9 gives -2, but refused when it
        // comes as text.
        QTest::newRow("text of a fraction") << json("2.9") << qint64(-999);
        QTest::newRow("boolean") << json(true) << qint64(-999);
        QTest::newRow("null") << json() << qint64(-999);
        QTest::newRow("object") << json::object() << qint64(-999);
        // Neither this nor the unsigned value below fits into qint64, so they count as no number
        // instead of being squeezed into the range.
        QTest::newRow("huge float") << json(1e300) << qint64(-999);
        QTest::newRow("unsigned beyond int64")
            << json(std::uint64_t(18446744073709551615ULL)) << qint64(-999);
    }
    void lenientIntegers() {
        QFETCH(json, value);
        QFETCH(qint64, expected);
        QCOMPARE(toIntOrNull(value).value_or(-999), expected);
        QCOMPARE(toIntOrZero(value), expected == -999 ? 0 : expected);
    }

    void hintMatching_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("matches");
        QTest::newRow("whole id") << kHwid << kHwid << true;
        QTest::newRow("first 12") << kHwid << kHwid.left(12) << true;
        QTest::newRow("last 12") << kHwid << kHwid.right(12) << true;
        QTest::newRow("first 6 and last 6") << kHwid << kHwid.left(6) + kHwid.right(6) << true;
        QTest::newRow("first 12 in upper case, padded")
            << kHwid << "  " + kHwid.left(12).toUpper() + " " << true;
        QTest::newRow("current id in upper case") << kHwid.toUpper() << kHwid.right(12) << true;
        QTest::newRow("first 10 only") << kHwid << kHwid.left(10) << false;
        // The two halves are joined in a fixed order, start before end, so abcdef012345 is not
        // this machine.
        QTest::newRow("last 6 and first 6") << kHwid << kHwid.right(6) + kHwid.left(6) << false;
        // An empty or blank hint must match no machine: the screen signs the user out after
        // removing the device it takes for this one.
        QTest::newRow("empty hint") << kHwid << "" << false;
        QTest::newRow("blank hint") << kHwid << "   " << false;
        QTest::newRow("no current id") << "" << kHwid.left(12) << false;
        QTest::newRow("11 characters: whole") << "0123456789a"
                                              << "0123456789A" << true;
        // With 11 characters the first 6 (012345) and the last 6 (56789a) share the 5. Joined they
        // make 01234556789a, which is longer than the id itself and must not match.
        QTest::newRow("11 characters: first 6 and last 6 overlap") << "0123456789a"
                                                                   << "01234556789a" << false;
        QTest::newRow("11 characters: first 10") << "0123456789a"
                                                 << "0123456789" << false;
    }
    void hintMatching() {
        QFETCH(QString, current);
        QFETCH(QString, hint);
        QFETCH(bool, matches);
        QCOMPARE(isCurrentDevice(hinted(hint), current), matches);
    }

    void displayNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The bullet and the platform word go, and the version in brackets moves up behind the
        // name.
        QTest::newRow("this client's label") << QStringLiteral("Ubuntu 24.04 LTS \u2022 Linux (1.4.2)")
                                             << QStringLiteral("Ubuntu 24.04 LTS (1.4.2)");
        // The word Linux inside GNU/Linux belongs to the system's name and stays; the later one is
        // the platform and goes, together with the gap it leaves.
        QTest::newRow("the header form without the bullet")
            << QStringLiteral("Debian GNU/Linux 12 (bookworm)  Linux (1.0.0)")
            << QStringLiteral("Debian GNU/Linux 12 (bookworm) (1.0.0)");
        // Cutting the platform word would leave nothing here, so the name is shown as it is and
        // not as an unknown device.
        QTest::newRow("the platform word alone") << QStringLiteral("Linux") << QStringLiteral("Linux");
        QTest::newRow("a phone with its system")
            << QStringLiteral("Pixel 8 \u2022  android 14") << QStringLiteral("Pixel 8");
        QTest::newRow("a pre-release version") << QStringLiteral("Surface Windows 11 (2.0.1-beta.2)")
                                               << QStringLiteral("Surface (2.0.1-beta.2)");
        QTest::newRow("no platform word")
            << QStringLiteral("  Studio\tDisplay  ") << QStringLiteral("Studio Display");
        QTest::newRow("blank") << QStringLiteral(" \u2022 ") << QStringLiteral("Unknown device");
        QTest::newRow("empty") << QString() << QStringLiteral("Unknown device");
    }
    void displayNames() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(deviceDisplayName(named(name)), shown);
    }

    void platforms_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("label");
        QTest::newRow("mac with a build")
            << QStringLiteral("MacBook Pro \u2022 macOS Version 14.2 (Build 23C64)")
            << int(UserDevicePlatform::macos) << QStringLiteral("macOS 14.2");
        // An iPad shares the platform value with an iPhone; the two differ in the label, which
        // keeps iPadOS apart from iOS.
        QTest::newRow("ipad") << QStringLiteral("iPad Pro iPadOS 17.1") << int(UserDevicePlatform::ios)
                              << QStringLiteral("iPadOS 17.1");
        QTest::newRow("iphone") << QStringLiteral("iPhone 15 \u2022 iOS 17.4") << int(UserDevicePlatform::ios)
                                << QStringLiteral("iOS 17.4");
        QTest::newRow("android in lower case")
            << QStringLiteral("Pixel 8 \u2022  android 14") << int(UserDevicePlatform::android)
            << QStringLiteral("Android 14");
        QTest::newRow("android without version")
            << QStringLiteral("Android") << int(UserDevicePlatform::android) << QStringLiteral("Android");
        QTest::newRow("windows") << QStringLiteral("Windows 11 \u2022 Windows (1.0.0)")
                                 << int(UserDevicePlatform::windows) << QStringLiteral("Windows");
        QTest::newRow("linux") << QStringLiteral("Ubuntu 24.04 LTS \u2022 Linux (1.4.2)")
                               << int(UserDevicePlatform::linux) << QStringLiteral("Linux");
        QTest::newRow("unknown") << QStringLiteral("Studio Display") << int(UserDevicePlatform::unknown)
                                 << QStringLiteral("Unknown platform");
    }
    void platforms() {
        QFETCH(QString, name);
        QFETCH(int, platform);
        QFETCH(QString, label);
        QCOMPARE(int(devicePlatformOf(named(name))), platform);
        QCOMPARE(devicePlatformLabel(named(name)), label);
    }

    void removalConfirmation_data() {
        QTest::addColumn<json>("answer");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("data true") << json::parse(R"({"data": true})") << true;
        // Unlike the ids and limits, the removal answer is read strictly: a 1 or the text "true"
        // is no confirmation, so the device must stay in the list.
        QTest::newRow("data 1") << json::parse(R"({"data": 1})") << false;
        QTest::newRow("data text true") << json::parse(R"({"data": "true"})") << false;
        QTest::newRow("data false") << json::parse(R"({"data": false})") << false;
        QTest::newRow("no data") << json::parse(R"({"message": "ok"})") << false;
        QTest::newRow("a bare true") << json(true) << false;
    }
    void removalConfirmation() {
        QFETCH(json, answer);
        QFETCH(bool, confirmed);
        QCOMPARE(isRemovalConfirmed(answer), confirmed);
    }

    void planDeviceLimits_data() {
        QTest::addColumn<QString>("info");
        QTest::addColumn<qint64>("limit"); // 0: none (unlimited)
        // A 0 of the subscription's own is a value and wins, meaning unlimited. Null, or no entry,
        // leaves the choice to the plan, so null with a plan of 4 gives 4.
        QTest::newRow("own 0 beats the plan's 3")
            << R"({"device_limit": 0, "plan": {"device_limit": 3}})" << qint64(0);
        QTest::newRow("plan's text 3") << R"({"plan": {"device_limit": "3"}})" << qint64(3);
        QTest::newRow("own null takes the plan's")
            << R"({"device_limit": null, "plan": {"device_limit": 4}})" << qint64(4);
        QTest::newRow("own 5") << R"({"device_limit": 5, "plan": {"device_limit": 3}})" << qint64(5);
        QTest::newRow("negative") << R"({"device_limit": -2})" << qint64(0);
        QTest::newRow("plan not an object") << R"({"plan": "Premium"})" << qint64(0);
        QTest::newRow("nothing") << R"({})" << qint64(0);
    }
    void planDeviceLimits() {
        QFETCH(QString, info);
        QFETCH(qint64, limit);
        QCOMPARE(planDeviceLimit(parseSubscribeInfo(info)).value_or(0), limit);
        QVERIFY(!planDeviceLimit(std::nullopt));
    }

    void activeSubscriptionFallsBackToTheStoredId() {
        PreferenceStore* store = PreferenceStore::instance();
        // The steps build on one another through the stored id. With 4 stored, the info's own 2
        // wins, while "abc" or no info at all falls back to 4. With x1 stored, or nothing, there
        // is no id to fall back to.
        QVERIFY(QCoro::waitFor(store->setEncryptedString(QString::fromLatin1(prefs::kActiveSubId), "4")));
        QCOMPARE(activeSubscriptionId(parseSubscribeInfo(R"({"subscription_id": 2})")).value_or(0), 2);
        QCOMPARE(activeSubscriptionId(parseSubscribeInfo(R"({"subscription_id": "abc"})")).value_or(0), 4);
        QCOMPARE(activeSubscriptionId(std::nullopt).value_or(0), 4);
        QVERIFY(QCoro::waitFor(store->setEncryptedString(QString::fromLatin1(prefs::kActiveSubId), "x1")));
        QVERIFY(!activeSubscriptionId(std::nullopt));
        QVERIFY(QCoro::waitFor(store->remove(QString::fromLatin1(prefs::kActiveSubId))));
        QVERIFY(!activeSubscriptionId(parseSubscribeInfo(R"({"alive_ip": 1})")));
    }

    void shortHardwareIds_data() {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shown");
        // Six characters, three dots and the last four. Ten characters would show in full that
        // way, so shortening starts at 11, where 0123456789a becomes 012345...789a.
        QTest::newRow("32 characters") << kHwid << QStringLiteral("012345...cdef");
        QTest::newRow("11 characters") << QStringLiteral("0123456789a") << QStringLiteral("012345...789a");
        QTest::newRow("10 characters") << QStringLiteral("0123456789") << QStringLiteral("0123456789");
        QTest::newRow("empty") << QString() << QString();
    }
    void shortHardwareIds() {
        QFETCH(QString, hint);
        QFETCH(QString, shown);
        QCOMPARE(shortHardwareId(hint), shown);
    }

    // The test runs with TZ=UTC, so the local date is the UTC one.
    void lastSeenTexts_data() {
        QTest::addColumn<qint64>("ago"); // seconds before now; lastSeenAt = now - ago
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("Just now");
        QTest::newRow("in the future") << qint64(-3600) << QStringLiteral("Just now");
        QTest::newRow("1 min") << qint64(60) << QStringLiteral("1 min ago");
        QTest::newRow("59 min 59 s") << qint64(3599) << QStringLiteral("59 min ago");
        QTest::newRow("61 min") << qint64(61 * 60) << QStringLiteral("1 hr ago");
        QTest::newRow("23 h 59 min") << qint64(24 * 3600 - 60) << QStringLiteral("23 hr ago");
        QTest::newRow("1 day") << qint64(24 * 3600) << QStringLiteral("1 days ago");
        // The units are cut off, not rounded up: 601200 seconds are 6.96 days and show as 6, just
        // as 23 h 59 min shows as 23 hours.
        QTest::newRow("6 days 23 h") << qint64(6 * 86400 + 23 * 3600) << QStringLiteral("6 days ago");
        // At 604800 seconds the text turns into a date. Seven days before 12 March 2025 09:07:30
        // is 5 March, written with the day first and without seconds.
        QTest::newRow("exactly 7 days") << qint64(7 * 86400) << QStringLiteral("05/03/2025 09:07");
    }
    void lastSeenTexts() {
        QFETCH(qint64, ago);
        QFETCH(QString, text);
        const qint64 now = QDateTime(QDate(2025, 3, 12), QTime(9, 7, 30), Qt::UTC).toSecsSinceEpoch();
        QCOMPARE(formatLastSeen(now - ago, now), text);
    }

    void lastSeenOutsideDates() {
        QCOMPARE(formatLastSeen(0, 1000), QStringLiteral("No activity"));
        QCOMPARE(formatLastSeen(-5, 1000), QStringLiteral("No activity"));
        // This number of seconds is far beyond what a date can hold, so a dash text takes the
        // place of the date.
        QCOMPARE(formatLastSeen(std::numeric_limits<qint64>::max(), 1000), QStringLiteral("--"));
        // A year below 1000 is written unpadded.
        const qint64 early = QDateTime(QDate(999, 1, 2), QTime(3, 4), Qt::UTC).toSecsSinceEpoch();
        // A time before 1970 is a negative number of seconds, so the year 999 ends at the same
        // text as -5 and is not formatted as a date.
        QVERIFY(early < 0);
        QCOMPARE(formatLastSeen(early, 1000), QStringLiteral("No activity"));
    }

    void countTextFollowsTheLanguage() {
        QCOMPARE(deviceCountText(5), QStringLiteral("5 devices"));
        AppTexts::instance()->loadLocale(QStringLiteral("vi_VN"));
        QVERIFY(deviceCountText(5) != QStringLiteral("5 devices"));
        QVERIFY(deviceCountText(5).contains(u'5'));
        // AppTexts is one instance for the whole program, so English is loaded again for any test
        // that runs after this one.
        AppTexts::instance()->loadLocale(QStringLiteral("en_US"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceRules)
#include "tst_device_rules.moc"
