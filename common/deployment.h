// Deployment settings: the servers, casino hosts and built-in partner id. Each server can be
// overridden by an environment variable of the form host[:port] (tests point them at local
// servers).
#pragma once

#include <string>

namespace deployment {

// The feed server (port 80): $BRINDLEMOOR_FEED_HOST.
std::string FeedHost();
// The tracking server (port 555): $BRINDLEMOOR_TRACKING_HOST.
std::string TrackingHost();
// The maker's web site: $BRINDLEMOOR_SITE_HOST.
std::string SiteHost();
// The casino Qormandy: $BRINDLEMOOR_QORMANDY_HOST.
std::string QormandyHost();
// The built-in partner id (32 lower-case letters and digits): $BRINDLEMOOR_PARTNER_ID.
std::string PartnerId();

// Fixed host names of the four casinos of the promotion slots.
inline constexpr const char* VarnelHost = "www.varnel-casino.com";
inline constexpr const char* TresmondHost = "www.tresmond-casino.com";
inline constexpr const char* FallowinHost = "www.fallowin-casino.com";
inline constexpr const char* CorbelleHost = "www.corbelle-casino.com";

// "http://" + host, with ":port" unless the host names its own port or port is 80.
std::string HttpBase(const std::string& hostSetting, int defaultPort);

}  // namespace deployment
