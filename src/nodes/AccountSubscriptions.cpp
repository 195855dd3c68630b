#include "AccountSubscriptions.h"

#include "SubscriptionSwitchNotice.h"

#include <ApiClient.h>
#include <ApiErrorMessages.h>
#include <AppStrings.h>
#include <BackendEndpoints.h>
#include <PreferenceKeys.h>
#include <PreferenceStore.h>
#include <Preferences.h>
#include <exception>

namespace quolva {

namespace {

using Json = nlohmann::ordered_json;

QString apiUrl(const BackendEndpoints& endpoints, const char* path) {
    return endpoints.apiUrl(QString::fromLatin1(path));
}

// The answer's body, or none after a failed request (toasted while the view is shown).
QCoro::Task<std::optional<Json>> requestBody(QString url, ApiQuery query, ScreenContextPtr view) {
    const ApiResult result = co_await apiGet(std::move(url), std::move(query));
    if (!result.ok()) {
        if (isMounted(view))
            view->showToast(ToastType::err, apiErrorMessage(result.error()));
        co_return std::nullopt;
    }
    co_return result.body();
}

// Puts a text entry back as it was: the old text, or no entry at all.
QCoro::Task<> restoreText(const char* name, std::optional<QString> previous) {
    const QString key = QString::fromLatin1(name);
    if (previous)
        co_await setEncryptedString(key, *previous);
    else if (PreferenceStore* store = PreferenceStore::instance())
        co_await store->remove(key);
}

} // namespace

QCoro::Task<std::optional<Json>> requestSubscriptionList(ScreenContextPtr view) {
    const ApiQuery noQuery;
    std::optional<Json> body =
        co_await requestBody(apiUrl(defaultEndpoints(), api::kSubscriptionFetch), noQuery, std::move(view));
    co_return body;
}

QCoro::Task<> fetchSubscriptionList(SubscriptionSheetPtr sheet) {
    sheet->setLoading(true);
    const std::optional<Json> reply = co_await requestSubscriptionList(sheet);
    if (!sheet->mounted())
        co_return;
    if (reply && reply->is_object()) {
        const auto data = reply->find("data");
        // Anything but a list leaves the shown list as it was.
        if (data != reply->end() && data->is_array())
            sheet->setSubscriptions(*data);
    }
    sheet->setLoading(false);
}

QCoro::Task<std::optional<Json>> requestSubscriptionInfo(qint64 subscriptionId, ScreenContextPtr view) {
    // Braced lists stay out of co_await expressions: g++ 12 miscompiles them there.
    ApiQuery query;
    query.append({QStringLiteral("subscription_id"), QString::number(subscriptionId)});
    std::optional<Json> body = co_await requestBody(apiUrl(defaultEndpoints(), api::kGetSubscribe),
                                                    std::move(query), std::move(view));
    co_return body;
}

QCoro::Task<bool> switchSubscription(SubscriptionSheetPtr sheet, qint64 subscriptionId) {
    if (sheet->busy())
        co_return false;
    sheet->setBusy(true);
    const AppStrings strings;
    bool switched = false;
    try {
        const std::optional<Json> reply = co_await requestSubscriptionInfo(subscriptionId, sheet);
        const Json* data = nullptr;
        if (reply && reply->is_object()) {
            const auto it = reply->find("data");
            if (it != reply->end() && it->is_object())
                data = &*it;
        }
        if (!data) {
            // Replaces the request's own error toast, if there was one.
            if (sheet->mounted())
                sheet->showToast(ToastType::info, strings.switchPlanFailed());
        } else {
            Json info = *data;
            info["time"] = nowMs();
            const QString infoText =
                QString::fromStdString(info.dump(-1, ' ', false, Json::error_handler_t::replace));
            const auto previousInfo = readEncryptedString(QString::fromLatin1(prefs::kSubscribeInfo));
            const auto previousId = readEncryptedString(QString::fromLatin1(prefs::kActiveSubId));

            // The two entries name the same subscription or neither changes: a new info
            // beside the old id would be replaced by the old subscription at the next refresh.
            bool stored = co_await saveSubscribeInfo(infoText);
            if (stored)
                stored = co_await setEncryptedString(QString::fromLatin1(prefs::kActiveSubId),
                                                     QString::number(subscriptionId));
            if (!stored) {
                co_await restoreText(prefs::kSubscribeInfo, previousInfo);
                co_await restoreText(prefs::kActiveSubId, previousId);
                if (sheet->mounted())
                    sheet->showToast(ToastType::err, strings.switchPlanFailed());
            } else {
                switched = true;
                Q_EMIT SubscriptionSwitchNotice::instance()->switched(subscriptionId);
                if (sheet->mounted()) {
                    sheet->showToast(ToastType::info, strings.switchPlanSuccess());
                    sheet->onSwitched();
                    sheet->close(true);
                }
            }
        }
    } catch (const std::exception& error) {
        if (sheet->mounted())
            sheet->showToast(ToastType::err, strings.switchPlanError() + QString::fromUtf8(error.what()));
    } catch (...) {
        if (sheet->mounted())
            sheet->showToast(ToastType::err, strings.switchPlanError());
    }
    if (sheet->mounted())
        sheet->setBusy(false);
    co_return switched;
}

} // namespace quolva
