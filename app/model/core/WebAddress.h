#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace kc {

class Defaults;

// An address of the maker's that can be moved: by an environment variable first, then by a key
// of the preferences, else the built-in default. The defaults lie on the reserved domain
// kestrelcut.invalid, so nothing real is contacted until someone points the address elsewhere.
struct WebAddress {
    const char* environmentVariable;
    const char* preferenceKey;
    const char* fallback;

    // The base address in force, always ending in "/" so that pages resolve below it. A value that
    // is not an absolute http or https address is passed over: an address that names a local
    // file or another kind of handler would let a setting start something other than the browser.
    QUrl base(const Defaults& defaults,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const;
    // A page below the base: "support", "request?from=linux".
    QUrl page(const QString& relative, const Defaults& defaults,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const;
};

// Whether a link that came from outside (a feed, a configuration) may be handed to the browser:
// an https address with a host and no user part. A user name or password in a link is a disguise
// ("https://kestrelcut.org@example.com/") or a secret; an empty one ("https://@…") is refused with
// them, since no page of ours needs one.
bool isBrowserLink(const QUrl& link);

namespace WebAddresses {

// The maker's web site, where the Help menu's pages live.
inline constexpr WebAddress makerSite{"KESTRELCUT_SITE_URL", "makerSiteURL", "https://kestrelcut.invalid/"};

} // namespace WebAddresses
} // namespace kc
