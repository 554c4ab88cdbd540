// How far a volume's device has got with what it was given: a count that moves only while the
// device takes in or gives back data, so that a wait can tell a slow device from a silent one.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Any thread. *sectors gets the sectors the block device of the volume mounted at `mount_point`
// has read and written since it appeared (the block layer's stat file, of the partition itself
// where the volume is on one). Only the system's tables are read, never the volume: a device
// that does not answer cannot hold the caller. False with ERROR_NOT_SUPPORTED when
// `mount_point` is no mount of a block device (a plain folder, a network or RAM volume).
bool DeviceProgress(const std::string& mount_point, std::uint64_t* sectors);

}  // namespace platform
