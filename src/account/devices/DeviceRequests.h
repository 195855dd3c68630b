#pragma once

// The backend's two device calls. Both send the token given (none: no token) in
// place of the stored one, so a later check can tell whether it was replaced.

#include "ApiClient.h"
#include "DeviceRecords.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace quolva {

// Either the value or the failure: a client failure as the client reported it,
// or an answer of the wrong form (ApiError::Origin::other).
template <typename T> struct DeviceAnswer {
    std::optional<T> value;
    ApiError error;
    bool ok() const { return value.has_value(); }
};

inline const char kInvalidDeviceResponse[] = "Invalid device response";

// GET api/v3/user/device/fetch, parsed by parseDeviceList.
QCoro::Task<DeviceAnswer<QList<UserDevice>>> fetchDevicesRequest(std::optional<QString> token);
// POST api/v3/user/device/forget (a form body of device_id and subscription_id):
// whether the backend confirmed the removal.
QCoro::Task<DeviceAnswer<bool>> forgetDeviceRequest(std::optional<QString> token, qint64 deviceId,
                                                    qint64 subscriptionId);

// Whether the failure is the backend rejecting the login token (401 or 403).
bool isRejectedToken(const ApiError& error);

} // namespace quolva
