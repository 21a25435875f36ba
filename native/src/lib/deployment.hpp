#pragma once
// Hosts of the school's deployment. They appear in the page security policy
// and in the updater section; a deployment changes them here.

namespace moravine::deployment {

inline constexpr const char* kApiHost = "api.moravine.vn";             // GraphQL, realtime, board sync
inline constexpr const char* kSecondApiHost = "lop.moravine.vn";       // the second backend API
inline constexpr const char* kSecondApiLiveHost = "live.lop.moravine.vn";
inline constexpr const char* kLiveKitHost = "media.moravine.vn";
inline constexpr const char* kObjectStorage = "https://*.r2.cloudflarestorage.com";
inline constexpr const char* kYouTubePlayer = "https://www.youtube.com";
inline constexpr const char* kYouTubeImages = "https://i.ytimg.com";
inline constexpr const char* kYouTubeEmbed = "https://www.youtube-nocookie.com";
inline constexpr const char* kTagManager = "https://www.googletagmanager.com";
inline constexpr const char* kTagManagerAny = "https://*.googletagmanager.com";
inline constexpr const char* kAnalyticsA = "https://*.google-analytics.com";
inline constexpr const char* kAnalyticsB = "https://*.analytics.google.com";
inline constexpr const char* kUpdateEndpoint =
    "https://capnhat.moravine.vn/vantor-conf/student/production/desktop.json";

}  // namespace moravine::deployment
