#pragma once

#include <QString>

namespace quolva {

// The two HTTPS origins of the service, without a trailing "/".
struct BackendEndpoints {
    QString apiBaseUrl;
    QString siteUrl;

    // apiBaseUrl + "/" + path, for paths such as "api/v3/user/info".
    QString apiUrl(const QString& path) const;
};

// The built-in endpoints, made from the deployment settings as they are now (tests
// may change those), with trailing "/" removed.
BackendEndpoints defaultEndpoints();

// The text without its trailing "/" characters.
QString withoutTrailingSlashes(QString url);

// Backend paths, relative to apiBaseUrl.
namespace api {
inline constexpr char kLogin[] = "api/v3/passport/auth/login";
inline constexpr char kRegister[] = "api/v3/passport/auth/register";
inline constexpr char kForget[] = "api/v3/passport/auth/forget";
inline constexpr char kSendEmailVerify[] = "api/v3/passport/comm/sendEmailVerify";
inline constexpr char kGuestConfigV1[] = "api/v1/guest/comm/config";
inline constexpr char kGuestConfigV3[] = "api/v3/guest/comm/config";
inline constexpr char kUserInfo[] = "api/v3/user/info";
inline constexpr char kGetSubscribe[] = "api/v3/user/getSubscribe";
inline constexpr char kPlanFetch[] = "api/v3/user/plan/fetch";
inline constexpr char kSubscriptionFetch[] = "api/v3/user/subscription/fetch";
inline constexpr char kDeviceFetch[] = "api/v3/user/device/fetch";
inline constexpr char kDeviceForget[] = "api/v3/user/device/forget";
inline constexpr char kAppUpdate[] = "app_update";
} // namespace api

} // namespace quolva
