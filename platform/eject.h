// A volume flushed, unmounted and its drive powered off so that it can be pulled. A desktop user
// may not unmount what the desktop mounted with umount2, but udisks2, the system's disk service
// on D-Bus, does it for him where its polkit policy allows; so it is asked first, and the
// volume is unmounted directly only where no udisks2 is on the system bus.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "platform/types.h"

namespace platform {

// Any thread. Flushes the volume mounted at `mount_point` to its device (syncfs) and gives the
// device number of its block device, which names it to udisks2 (the st_dev of the mount point
// where it has none). Blocks as long as the device takes.
ErrorCode SyncVolume(const std::string& mount_point, dev_t* device);

// Any thread. umount2 of `mount_point`, which only root (or the mount's owner) is allowed.
ErrorCode UnmountVolume(const std::string& mount_point);

struct UdisksEject {
  enum class Outcome {
    kNoService,   // no system bus, no udisks2 on it, or none of its block devices is `device`:
                  // nothing was asked of it
    kFailed,      // a call failed before the unmount succeeded: the volume is still mounted
    kUnmounted,   // unmounted; its drive not powered off: it has none (a loop device), cannot
                  // be, or the power-off failed (`error` then says why)
    kPoweredOff,  // unmounted, then its drive powered off
  };
  Outcome outcome = Outcome::kNoService;
  ErrorCode error = 0;  // kFailed: why; kUnmounted: why the power-off failed, or 0
  // The D-Bus error of the call that failed, as the service named and told it; empty when the
  // failure was no D-Bus error (an answer that could not be read).
  std::string error_name, error_message;
};

// Any thread; opens a connection of its own to the system bus (DBUS_SYSTEM_BUS_ADDRESS where it
// is set). Finds udisks2's block device whose DeviceNumber is `device`, unmounts its file
// system, then powers off its drive where the drive can be. Every call waits at most `timeout`
// for its answer, so a service that does not answer fails with WAIT_TIMEOUT. Asks for no
// interactive authorization: a password dialog cannot hold an unattended station.
UdisksEject EjectThroughUdisks(dev_t device, std::chrono::microseconds timeout);

}  // namespace platform
