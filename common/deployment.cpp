/*
 * Resolves each server setting from its environment variable, falling back to a built-in value,
 * and builds HTTP base addresses from them; the environment is read afresh on every call.
 */
#include "common/deployment.h"

#include <cstdlib>

namespace deployment {

namespace {

std::string FromEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one both give the fallback.
    return v && *v ? std::string(v) : std::string(fallback);
}

}  // namespace

std::string FeedHost() { return FromEnv("BRINDLEMOOR_FEED_HOST", "aff.tallyfox-feed.net"); }
std::string TrackingHost() { return FromEnv("BRINDLEMOOR_TRACKING_HOST", "track.tallyfox-feed.net"); }
std::string SiteHost() { return FromEnv("BRINDLEMOOR_SITE_HOST", "www.brindlemoor-soft.com"); }
std::string QormandyHost() { return FromEnv("BRINDLEMOOR_QORMANDY_HOST", "www.qormandy-casino.com"); }
std::string PartnerId() { return FromEnv("BRINDLEMOOR_PARTNER_ID", "b7d2e94c1a6f3085c2e7a9d41f6b0e38"); }

std::string HttpBase(const std::string& hostSetting, int defaultPort) {
    std::string base = "http://" + hostSetting;
    const bool hasPort = hostSetting.find(':') != std::string::npos;
    if (!hasPort && defaultPort != 80) base += ":" + std::to_string(defaultPort);
    return base;
}

}  // namespace deployment
