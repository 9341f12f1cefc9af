#pragma once

// The columns of the IP locator's device list ipListbox, by name: one row per player
// that answered the discovery.

namespace marlow2 {

namespace DeviceListColumn {
inline constexpr int Address = 0; // the sender's IP address
inline constexpr int HostName = 1;
inline constexpr int MacAddress = 2;
inline constexpr int OtherInfo = 3;
} // namespace DeviceListColumn

} // namespace marlow2
