#include "platform/device_progress.h"

#include <optional>
#include <sstream>

#include "platform/errors.h"
#include "platform/mountinfo.h"
#include "platform/text_file.h"
#include "platform/volume_probe.h"

namespace platform {

bool DeviceProgress(const std::string& mount_point, std::uint64_t* sectors) {
  std::string place = mount_point;
  while (place.size() > 1 && place.back() == '/') place.pop_back();
  std::string text;
  ReadTextFile("/proc/self/mountinfo", &text);
  // A later mount at the same place hides the earlier ones.
  std::optional<MountRecord> mount;
  for (MountRecord& record : ParseMountInfo(text))
    if (record.MountPoint == place) mount = std::move(record);
  BlockDevice device;
  if (mount && FindBlockDevice(*mount, &device)) {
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
