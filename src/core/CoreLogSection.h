#pragma once

// The log section of every document the core runs: no access or error log file and nothing
// logged, whatever a configuration of the user's own asked for.

#include <nlohmann/json.hpp>

namespace quolva {

inline nlohmann::ordered_json coreLogSection() {
    nlohmann::ordered_json log = nlohmann::ordered_json::object();
    log["access"] = "";
    log["error"] = "";
    log["loglevel"] = "none";
    log["dnsLog"] = false;
    return log;
}

} // namespace quolva
