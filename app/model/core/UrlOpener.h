#pragma once

#include <QUrl>

namespace kc {

// Opens a web page in the user's browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Returns at once; a page that cannot be opened is not reported.
    virtual void open(const QUrl& url) = 0;
};

} // namespace kc
