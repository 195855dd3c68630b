/*
 * Holds the plain names that PreferenceStore::storedKey() enciphers with a fixed vector, so equal
 * names give equal stored keys. The spelling is thus part of the file format: after changing one
 * letter, the existing entry is no longer found and reads as missing.
 */
#pragma once

// Names of every preference entry. They are enciphered before they reach the disk.
namespace quolva::prefs {

// removeAuthToken() deletes this entry alone; the e-mail and password entries stay.
inline constexpr char kAuthData[] = "AUTH_DATA";
// Upper and lower case count, since the exact bytes are enciphered.
inline constexpr char kEmail[] = "email";
inline constexpr char kPassword[] = "password";
inline constexpr char kIsLoginWeb[] = "isLoginWeb";
inline constexpr char kTimeLogin[] = "TIME_LOGIN";
inline constexpr char kOnboarded[] = "ONBOARDED";
inline constexpr char kTheme[] = "KEY_THEME";
inline constexpr char kLocale[] = "KEY_LOCALE";
inline constexpr char kSubscribeInfo[] = "SUBSCRIBE_INFO";
inline constexpr char kActiveSubId[] = "ACTIVE_SUB_ID";
// Stored as one enciphered text that holds a JSON array.
inline constexpr char kDataList[] = "DATA_LIST";
inline constexpr char kTimeServer[] = "TIME_SERVER";
// An integer; a missing entry reads as -1.
inline constexpr char kDataIndex[] = "DATA_INDEX";
inline constexpr char kLoadBalancingProfileIndex[] = "LOAD_BALANCING_PROFILE_INDEX";
inline constexpr char kIsLoadBalanced[] = "IS_LOAD_BALANCED";
inline constexpr char kIsOptimizeRouting[] = "IS_OPTIMIZE_ROUTING";
inline constexpr char kRoutingManagerRules[] = "ROUTING_MANAGER_RULES";
inline constexpr char kConnectionType[] = "CONNECTION_TYPE";
inline constexpr char kDnsCustom[] = "DNSCustom";
inline constexpr char kPingUsedConnect[] = "ping_used_connect";
inline constexpr char kIsAutoConnect[] = "IS_AUTO_CONNECT";
inline constexpr char kIsAutoUpdateServer[] = "IS_AUTO_UPDATE_SERVER";
inline constexpr char kAutoUpdateMinutes[] = "auto_update_minutes";
inline constexpr char kTimeConnected[] = "TIME_CONNECTED";

} // namespace quolva::prefs
