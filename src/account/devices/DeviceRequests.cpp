/*
 * Sends the device calls and folds each outcome into a DeviceAnswer: client failures pass through
 * unchanged, and bodies go to the readers in DeviceRecords. The caller supplies the token and
 * keeps its own copy, so after isRejectedToken it can compare the rejected token with the stored
 * one.
 */
#include "DeviceRequests.h"

#include "BackendEndpoints.h"

namespace quolva {

using json = nlohmann::ordered_json;

QCoro::Task<DeviceAnswer<QList<UserDevice>>> fetchDevicesRequest(std::optional<QString> token) {
    const QString url = defaultEndpoints().apiUrl(QString::fromLatin1(api::kDeviceFetch));
    ApiRequestOptions options = ApiRequestOptions::withAuthDataOverride(std::move(token));
    const ApiQuery noQuery;
    const ApiResult result = co_await apiGet(url, noQuery, std::move(options));
    DeviceAnswer<QList<UserDevice>> answer;
    if (!result.ok()) {
        answer.error = result.error();
        co_return answer;
    }
    answer.value = parseDeviceList(result.body());
    // A body of the wrong shape turns a successful call into a failure; an empty "data" list is
    // still a value.
    if (!answer.value)
        answer.error = ApiError::other(ApiErrorCause::format, QString::fromLatin1(kInvalidDeviceResponse));
    co_return answer;
}

QCoro::Task<DeviceAnswer<bool>> forgetDeviceRequest(std::optional<QString> token, qint64 deviceId,
                                                    qint64 subscriptionId) {
    const QString url = defaultEndpoints().apiUrl(QString::fromLatin1(api::kDeviceForget));
    ApiRequestOptions options = ApiRequestOptions::withAuthDataOverride(std::move(token));
    options.bodyEncoding = ApiBodyEncoding::form;
    const json body = {{"device_id", deviceId}, {"subscription_id", subscriptionId}};
    const ApiResult result = co_await apiPost(url, body, std::move(options));
    DeviceAnswer<bool> answer;
    if (!result.ok())
        answer.error = result.error();
    else
        answer.value = isRemovalConfirmed(result.body());
    co_return answer;
}

bool isRejectedToken(const ApiError& error) {
    // The status is optional and must be present before it is read; a failure without one is not a
    // rejection.
    return error.origin == ApiError::Origin::httpClient && error.statusCode &&
           (*error.statusCode == 401 || *error.statusCode == 403);
}

} // namespace quolva
