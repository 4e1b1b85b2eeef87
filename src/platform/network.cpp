/*
 * Lists the adapters' hardware addresses anew on each call, unless a test has set a list, which is
 * then returned exactly as given, without filtering or sorting.
 */
#include "platform/network.h"

#include <QNetworkInterface>
#include <algorithm>

namespace platform {
namespace {
// An empty list is a set value too and stands for a station without adapters; only nullopt selects
// the real ones.
std::optional<QStringList>& testAdapters() {
  static std::optional<QStringList> adapters;
  return adapters;
}
}  // namespace

QStringList networkAdapterAddresses() {
  if (testAdapters()) return *testAdapters();
  QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
  std::sort(
      interfaces.begin(), interfaces.end(),
      [](const QNetworkInterface& a, const QNetworkInterface& b) { return a.index() < b.index(); });
  QStringList out;
  for (const QNetworkInterface& nic : interfaces) {
    if (nic.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    QString mac = nic.hardwareAddress();
    mac.remove(QLatin1Char(':'));
    // Six bytes give 12 digits once the colons are gone; longer or missing addresses fail here.
    if (mac.size() != 12 || mac == QLatin1String("000000000000")) continue;
    out << mac.toUpper();
  }
  return out;
}

void setNetworkAdaptersForTest(std::optional<QStringList> addresses) {
  testAdapters() = std::move(addresses);
}

}  // namespace platform
