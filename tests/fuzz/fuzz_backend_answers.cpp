// Backend answers through the functions the app reads them with: the client's
// decoding (the one parsing seam), then subscription info (what is stored and what
// the dashboard makes of it), the login token, the guest configuration and error
// bodies. Plan and device lists are read by code built elsewhere; their shapes are
// among the seeds, and every decoded document must survive a copy and a round trip.

#include "ApiClient.h"
#include "CaptchaConfig.h"
#include "OutsideJson.h"
#include "SessionToken.h"
#include "SubscriptionInfo.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

using namespace quolva;
using Json = nlohmann::ordered_json;

namespace {
constexpr qint64 kNowMs = 1767225600000; // 2026-01-01
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)serverMessageFromErrorBody(bytes);

    // As the client decodes a body: JSON when it parses, else its text.
    Json answer = parseOutsideJson(bytes);
    if (answer.is_discarded()) {
        answer = QString::fromUtf8(bytes).toStdString();
    } else {
        const Json copy = answer;
        if (!(parseOutsideJson(copy.dump()) == answer))
            __builtin_trap();
    }

    (void)sessionTokenFromLoginAnswer(answer);
    (void)parseCaptchaConfig(answer);

    if (const std::optional<Json> info = subscribeInfoToStore(answer, kNowMs)) {
        const QString stored =
            QString::fromStdString(info->dump(-1, ' ', false, Json::error_handler_t::replace));
        const auto read = parseSubscribeInfo(stored);
        if (!read)
            __builtin_trap(); // what was stored must read back
        const PlanUsage usage = planUsage(read, kNowMs);
        if (!usage.unlimited && !(usage.fraction >= 0.0 && usage.fraction <= 1.0))
            __builtin_trap();
        (void)canConnectFromSubscription(stored, kNowMs);
        (void)isDataExhausted(stored);
        if (const auto expiry = read->find("expired_at"); expiry != read->end())
            (void)daysUntil(*expiry, kNowMs);
    }
    return 0;
}
