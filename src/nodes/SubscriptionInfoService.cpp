/*
 * Refreshes the account's subscription in one coroutine: it settles on a subscription id, requests
 * the info, stores it and then has getServerFromURL reload the server list from the URL found in
 * it. The info is saved before the list is touched, so it stays even if the list refresh fails.
 * Progress reaches the caller through optional callbacks, and the boolean result speaks for the
 * subscription step, not for the server list.
 */
#include "SubscriptionInfoService.h"

#include "NodeTexts.h"
#include "SubscriptionInfo.h"

#include <ApiClient.h>
#include <ApiErrorMessages.h>
#include <AppStrings.h>
#include <PreferenceKeys.h>
#include <PreferenceStore.h>
#include <Preferences.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace quolva {

namespace {

using Json = nlohmann::ordered_json;

QString apiUrl(const BackendEndpoints& endpoints, const char* path) {
    return endpoints.apiUrl(QString::fromLatin1(path));
}

// Text that is not a decimal number counts like no stored id, so the caller falls back to
// userInfoSubscriptionId.
std::optional<qint64> storedActiveSubscriptionId() {
    const auto text = readEncryptedString(QString::fromLatin1(prefs::kActiveSubId));
    if (!text || text->isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 id = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Ids sent as text or as a fraction are not accepted, and an unsigned value beyond the qint64
// range gives none instead of wrapping to a negative id.
std::optional<qint64> integerValue(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<quint64>();
        if (number > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

// The id that api/v3/user/info names; none when that request fails or names none.
QCoro::Task<std::optional<qint64>> userInfoSubscriptionId(const BackendEndpoints& endpoints) {
    const ApiResult result = co_await apiGet(apiUrl(endpoints, api::kUserInfo));
    if (!result.ok() || !result.body().is_object())
        co_return std::nullopt;
    const auto data = result.body().find("data");
    if (data == result.body().end() || !data->is_object())
        co_return std::nullopt;
    const auto id = data->find("subscription_id");
    if (id == data->end())
        co_return std::nullopt;
    co_return integerValue(*id);
}

// Whether the plan's end (seconds since the epoch, as a number or its text) lies
// before now. A missing, null or unreadable end never has passed.
bool hasExpired(const Json& info) {
    const auto end = info.find("expired_at");
    if (end == info.end())
        return false;
    // Held as a double so that scaling a huge end to milliseconds cannot wrap as an integer would.
    double seconds = 0;
    if (end->is_number()) {
        seconds = end->get<double>();
    } else if (end->is_string()) {
        bool ok = false;
        seconds = double(QString::fromStdString(end->get<std::string>()).toLongLong(&ok));
        if (!ok)
            return false;
    } else {
        return false;
    }
    return seconds * 1000.0 < double(nowMs());
}

// The replace handler turns invalid UTF-8 into the replacement character; the default one would
// throw, and nothing would be stored.
QString compactText(const Json& value) {
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

QCoro::Task<bool> fetchUserSubscription(BackendEndpoints endpoints, ScreenContextPtr view,
                                        SubscriptionInfoCallbacks callbacks) {
    // callbacks is a by-value parameter and lives in the coroutine frame, so this reference stays
    // valid across the co_awaits below.
    const auto status = [&callbacks](const std::optional<QString>& text) {
        if (callbacks.onStatus)
            callbacks.onStatus(text);
    };
    const auto done = [&callbacks] {
        if (callbacks.onDone)
            callbacks.onDone();
    };
    try {
        std::optional<qint64> id = storedActiveSubscriptionId();
        if (!id)
            id = co_await userInfoSubscriptionId(endpoints);

        ApiQuery query;
        if (id)
            query.append({QStringLiteral("subscription_id"), QString::number(*id)});
        const ApiResult result = co_await apiGet(apiUrl(endpoints, api::kGetSubscribe), query);

        if (!result.ok()) {
            if (result.error().statusCode == 403 && callbacks.onSessionExpired)
                callbacks.onSessionExpired();
            status(apiErrorMessage(result.error()));
            done();
            co_return false;
        }

        const std::optional<Json> stored = subscribeInfoToStore(result.body(), nowMs());
        if (!stored) {
            status(QStringLiteral("Value result is null"));
            co_return false;
        }
        const Json& info = *stored;
        co_await saveSubscribeInfo(compactText(info));
        // Must come before info["plan"]: on a const object operator[] requires the key to exist.
        // The plan is missing when only the time was stored.
        if (!info.contains("plan")) {
            status(std::nullopt);
            done();
            co_return true;
        }

        if (info["plan"].is_null()) {
            status(AppStrings().homeNoData() + QStringLiteral(" - ") + nodeTexts::noServer());
        } else {
            // An expired plan is only reported; the server list is still refreshed afterwards.
            if (hasExpired(info)) {
                if (isMounted(view))
                    view->showToast(ToastType::info,
                                    nodeTexts::expired() + QStringLiteral(" - ") + nodeTexts::noSubs());
                status(QStringLiteral("Account is expired"));
            }
            status(nodeTexts::gettingServer());
            const auto url = info.find("subscribe_url");
            // A missing URL becomes an empty string, which getServerFromURL refuses without a
            // request because its scheme is not https.
            const QString subscribeUrl = url != info.end() && url->is_string()
                                             ? QString::fromStdString(url->get<std::string>())
                                             : QString();
            // Its failures end in its own result; they do not fail this step.
            co_await getServerFromURL(subscribeUrl, view, callbacks.onStatus);
            // A failed list refresh sends no status of its own, so this is what clears the
            // "Getting Server..." line.
            status(std::nullopt);
        }
        done();
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace quolva
