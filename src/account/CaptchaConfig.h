#pragma once

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

class ApiClient;

// Whether the backend asks for a captcha at registration.
struct CaptchaConfig {
    bool enabled = false;
    QString siteKey; // non-empty whenever enabled

    bool operator==(const CaptchaConfig&) const = default;
};

// A configuration, or the text of the reason there is none.
struct CaptchaConfigResult {
    std::optional<CaptchaConfig> config;
    QString error;

    bool ok() const { return config.has_value(); }
    static CaptchaConfigResult failure(QString text) { return {std::nullopt, std::move(text)}; }
};

// Reads the guest configuration answer: a JSON object, or a text holding one,
// with the flag in `data` (itself an object or such a text) or at the top.
CaptchaConfigResult parseCaptchaConfig(const nlohmann::ordered_json& answer);

inline constexpr char kCaptchaMissingFlag[] = "Captcha config is missing is_recaptcha";
inline constexpr char kCaptchaMissingSiteKey[] = "Captcha is enabled but recaptcha_site_key is missing";
inline constexpr char kCaptchaUnavailable[] = "Unable to load registration config: ";

// Asks api/v1/guest/comm/config and then api/v3/guest/comm/config under the API
// base URL (trailing "/" removed) through the given client, which should be the
// guest one; the first answer that parses wins. On failure the error names the
// last reason.
QCoro::Task<CaptchaConfigResult> fetchRegistrationConfig(ApiClient& client, QString apiBaseUrl);

} // namespace quolva
