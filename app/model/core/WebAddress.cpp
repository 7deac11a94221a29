#include "app/model/core/WebAddress.h"

#include "app/model/core/Defaults.h"

#include <optional>

namespace kc {

namespace {

std::optional<QUrl> webBase(const QString& text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    // A base carries no query or fragment of its own; its path names a folder.
    url.setQuery(QString());
    url.setFragment(QString());
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

} // namespace

bool isBrowserLink(const QUrl& link)
{
    // The authority holds "@" whenever the address has a user part, even an empty one, which
    // QUrl::userInfo() cannot tell from none.
    return link.isValid() && link.scheme() == QLatin1String("https") && !link.host().isEmpty()
        && !link.authority().contains(QLatin1Char('@'));
}

QUrl WebAddress::base(const Defaults& defaults, const QProcessEnvironment& environment) const
{
    if (const auto fromEnvironment = webBase(environment.value(QString::fromLatin1(environmentVariable))))
        return *fromEnvironment;
    if (const auto stored = defaults.string(QString::fromLatin1(preferenceKey))) {
        if (const auto fromPreferences = webBase(*stored))
            return *fromPreferences;
    }
    return *webBase(QString::fromLatin1(fallback));
}

QUrl WebAddress::page(const QString& relative, const Defaults& defaults, const QProcessEnvironment& environment) const
{
    return base(defaults, environment).resolved(QUrl(relative));
}

} // namespace kc
