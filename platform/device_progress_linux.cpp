#include "platform/device_progress.h"

#include <sstream>

#include "platform/errors.h"
#include "platform/text_file.h"
#include "platform/volume_probe.h"

namespace platform {

bool DeviceProgress(const std::string& mount_point, std::uint64_t* sectors) {
  BlockDevice device;
  if (FindMountedBlockDevice(mount_point, &device)) {
    // Fields 3 and 7 of the stat file: sectors read, sectors written.
    std::istringstream stat(ReadFirstLine(device.SysPath + "/stat"));
    std::uint64_t fields[7];
    bool complete = true;
    for (std::uint64_t& field : fields) complete = complete && static_cast<bool>(stat >> field);
    if (complete) {
      *sectors = fields[2] + fields[6];
      return true;
    }
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

}  // namespace platform
