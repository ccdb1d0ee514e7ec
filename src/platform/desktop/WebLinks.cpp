/*
 * Accepts only absolute http or https addresses that have a host, then passes their fully encoded
 * form to the installed opener, or else to the desktop.
 */
#include "platform/desktop/WebLinks.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<bool(const QString&)> opener;
}

bool WebLinks::ShowURL(const QString& url) {
  const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
  const QString scheme = parsed.scheme().toLower();
  // A bare path or a file address has no host and is refused here.
  if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return false;
  const QString address = parsed.toString(QUrl::FullyEncoded);
  return opener ? opener(address) : QDesktopServices::openUrl(QUrl(address));
}

void WebLinks::SetOpener(std::function<bool(const QString&)> o) { opener = std::move(o); }
