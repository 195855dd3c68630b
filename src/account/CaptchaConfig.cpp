#include "CaptchaConfig.h"

#include "ApiClient.h"
#include "BackendEndpoints.h"
#include "OutsideJson.h"

namespace quolva {

namespace {

using json = nlohmann::ordered_json;

// A map, from a map or from a text that holds one as JSON.
std::optional<json> asMap(const json& value) {
    if (value.is_object())
        return value;
    if (value.is_string()) {
        const json parsed = parseOutsideJson(std::string_view(value.get_ref<const std::string&>()));
        if (parsed.is_object())
            return parsed;
    }
    return std::nullopt;
}

QString asText(const json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

bool asTruth(const json& value) {
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    const QString text = asText(value).trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true");
}

} // namespace

CaptchaConfigResult parseCaptchaConfig(const json& answer) {
    std::optional<json> map = asMap(answer);
    if (map) {
        const auto data = map->find("data");
        if (data != map->end() && !data->is_null())
            map = asMap(*data);
    }
    if (!map || !map->contains("is_recaptcha"))
        return CaptchaConfigResult::failure(QString::fromLatin1(kCaptchaMissingFlag));
    if (!asTruth(map->at("is_recaptcha")))
        return {CaptchaConfig{}, {}};
    const auto key = map->find("recaptcha_site_key");
    const QString siteKey = key == map->end() || key->is_null() ? QString() : asText(*key).trimmed();
    if (siteKey.isEmpty())
        return CaptchaConfigResult::failure(QString::fromLatin1(kCaptchaMissingSiteKey));
    return {CaptchaConfig{true, siteKey}, {}};
}

QCoro::Task<CaptchaConfigResult> fetchRegistrationConfig(ApiClient& client, QString apiBaseUrl) {
    const QString base = withoutTrailingSlashes(apiBaseUrl);
    QString lastFailure;
    for (const char* path : {api::kGuestConfigV1, api::kGuestConfigV3}) {
        const ApiResult result = co_await client.apiGet(base + u'/' + QString::fromLatin1(path));
        if (!result.ok()) {
            lastFailure = result.error().message;
            continue;
        }
        CaptchaConfigResult parsed = parseCaptchaConfig(result.body());
        if (parsed.ok())
            co_return parsed;
        lastFailure = parsed.error;
    }
    co_return CaptchaConfigResult::failure(QString::fromLatin1(kCaptchaUnavailable) + lastFailure);
}

} // namespace quolva
