/*
 * instance() returns the installed opener, or else a desktop opener kept for the whole run. open()
 * checks the address before calling the virtual openWebAddress, which tests override.
 */
#include "ui/urlopener.h"

#include <QDesktopServices>

namespace marlow2 {

namespace {
UrlOpener *g_opener = nullptr;
}

UrlOpener &UrlOpener::instance()
{
    static UrlOpener desktop;
    return g_opener ? *g_opener : desktop;
}

void UrlOpener::setInstance(UrlOpener *opener)
{
    g_opener = opener;
}

bool UrlOpener::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Refuses file: or mailto: addresses, and http addresses with an empty host.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool UrlOpener::open(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    return openWebAddress(url);
}

bool UrlOpener::openWebAddress(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace marlow2
