#pragma once

// UrlOpener: hands web addresses to the desktop's browser. Only http and https addresses
// with a host are opened; anything else is refused (false). Tests install their own
// opener to see what would be opened.

#include <QUrl>

namespace marlow2 {

class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // The opener in use (the desktop's until setInstance replaces it; nullptr restores it).
    static UrlOpener &instance();
    static void setInstance(UrlOpener *opener);

    // True when url is an http or https address with a host.
    static bool isWebAddress(const QUrl &url);

    // Opens url when it is a web address; true when it was handed over.
    bool open(const QUrl &url);

protected:
    // Hands a checked web address to the desktop.
    virtual bool openWebAddress(const QUrl &url);
};

} // namespace marlow2
