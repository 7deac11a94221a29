#pragma once

#include "app/model/core/UrlOpener.h"

namespace kc {

// Hands web pages to the desktop's browser.
class DesktopUrlOpener final : public UrlOpener {
public:
    void open(const QUrl& url) override;
};

} // namespace kc
