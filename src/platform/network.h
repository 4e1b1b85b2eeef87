#pragma once
// The station's network adapters, for the start-up's network test.

#include <QStringList>
#include <optional>

namespace platform {

// The hardware address of every network adapter that has one (loopback and
// address-less interfaces are left out), in the order of the interface index, each as
// 12 upper-case hexadecimal digits without separators.
QStringList networkAdapterAddresses();

// Tests replace the adapter list; nullopt puts the real one back.
void setNetworkAdaptersForTest(std::optional<QStringList> addresses);

}  // namespace platform
