#include "platform/volume_probe.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/eintr.h"
#include "platform/errors.h"
#include "platform/text_file.h"

namespace platform {
namespace {

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                       &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev's escaping of link names and labels: "\x20" for a space. "\x00" stays as it is: no
// name holds a NUL byte.
std::string UnescapeUdev(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        HexValue(name[i + 2]) >= 0 && HexValue(name[i + 3]) >= 0 &&
        HexValue(name[i + 2]) + HexValue(name[i + 3]) > 0) {
      out.push_back(static_cast<char>(HexValue(name[i + 2]) * 16 + HexValue(name[i + 3])));
      i += 3;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

// The name of the link in `directory` that points at the device, unescaped; "" if none.
std::string LinkNameFor(const char* directory, const std::string& device_real) {
  DIR* dir = opendir(directory);
  if (!dir) return {};
  std::string found;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (RealPath(std::string(directory) + "/" + name) == device_real) {
      found = UnescapeUdev(name);
      break;
    }
  }
  closedir(dir);
  return found;
}

// Probes the device's superblock: true when blkid recognised a file system, with its LABEL,
// UUID and TYPE in `values` (those it has).
bool ProbeWithBlkid(const std::string& dev_path, std::string* label, std::string* uuid,
                    std::string* type) {
  blkid_probe probe = blkid_new_probe_from_filename(dev_path.c_str());
  if (!probe) return false;
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID |
                                               BLKID_SUBLKS_TYPE);
  const bool found = blkid_do_safeprobe(probe) == 0;
  if (found) {
    const auto lookup = [probe](const char* name, std::string* out) {
      const char* value = nullptr;
      std::size_t length = 0;
      if (out && blkid_probe_lookup_value(probe, name, &value, &length) == 0 && value) *out = value;
    };
    lookup("LABEL", label);
    lookup("UUID", uuid);
    lookup("TYPE", type);
  }
  blkid_free_probe(probe);
  return found;
}

// Printable ASCII, as a USB string descriptor's serial should be; anything else is dropped, so
// that a stick's serial never brings a control character or a tab into a text or a file.
std::string PrintableSerial(const std::string& text) {
  constexpr std::size_t kMaxSerial = 126;  // a USB string descriptor holds 126 characters
  std::string out;
  for (char c : text.substr(0, text.find('\n'))) {
    if (c > ' ' && c < 0x7f && out.size() < kMaxSerial) out.push_back(c);
  }
  return out;
}

// The first line of a sysfs attribute, at most `max_bytes` of it.
std::string ReadAttribute(const std::string& path, std::size_t max_bytes) {
  std::string text;
  ReadTextFile(path, &text, max_bytes);
  return text.substr(0, text.find('\n'));
}

// "2-1.4": a USB device below the root hub of bus 2, at port 4 of the hub at port 1; false for
// its interfaces ("2-1.4:1.0") and anything else. *bus gets the bus number.
bool IsUsbDeviceName(const std::string& name, std::string* bus) {
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == name.size()) return false;
  bool digit_before = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c >= '0' && c <= '9') {
      digit_before = true;
    } else if ((c == '.' && i > dash) || i == dash) {
      if (!digit_before) return false;
      digit_before = false;
    } else {
      return false;
    }
  }
  if (!digit_before) return false;
  *bus = name.substr(0, dash);
  return true;
}

// A name fit to stand in a port path: no separators, spaces or control characters.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return c > ' ' && c < 0x7f && c != '/'; });
}

}  // namespace

bool ParseUdevRecord(const std::string& text, UdevRecord* record) {
  *record = {};
  if (text.size() > kMaxUdevRecordBytes) return false;
  // The longest value worth reading: a 256-byte label with every byte escaped as "\xNN".
  constexpr std::size_t kMaxValue = 1024;
  std::string label_enc;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t equals = line.find('=');
    if (line.rfind("E:", 0) != 0 || equals == std::string::npos) continue;
    const std::string key = line.substr(2, equals - 2);
    const std::string value = line.substr(equals + 1);
    if (value.size() > kMaxValue ||
        std::any_of(value.begin(), value.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
      continue;
    if (key == "ID_FS_LABEL_ENC") {
      label_enc = UnescapeUdev(value);
    } else if (key == "ID_FS_LABEL") {
      record->Label = value;
    } else if (key == "ID_FS_UUID") {
      record->Uuid = value;
    } else if (key == "ID_FS_TYPE") {
      record->FsType = value;
    } else if (key == "ID_SERIAL_SHORT") {
      record->SerialShort = PrintableSerial(value);
    }
  }
  // ID_FS_LABEL has its spaces and odd characters replaced; the _ENC form keeps them, escaped.
  if (!label_enc.empty()) record->Label = label_enc;
  return true;
}

UdevRecord ReadUdevRecord(const std::string& udev_data, unsigned major, unsigned minor) {
  std::string text;
  UdevRecord record;
  if (ReadFileBounded(udev_data + "/b" + std::to_string(major) + ":" + std::to_string(minor),
                      kMaxUdevRecordBytes, &text) == ReadOutcome::kRead)
    ParseUdevRecord(text, &record);
  return record;
}

std::string DiskOf(const std::string& sys_path) {
  if (Exists(sys_path + "/partition")) return sys_path.substr(0, sys_path.rfind('/'));
  return sys_path;
}

std::set<std::string> SystemDisks(const std::vector<MountRecord>& mounts,
                                  const std::string& swaps, const std::string& sys) {
  static const std::set<std::string> kSistema = {"/",    "/boot", "/boot/efi", "/usr",
                                                 "/var", "/home"};
  std::set<std::string> disks;
  const auto add = [&](const MountRecord& record) {
    BlockDevice device;
    if (FindBlockDevice(record, &device, sys)) disks.insert(DiskOf(device.SysPath));
  };
  for (const MountRecord& record : mounts) {
    if (kSistema.count(record.MountPoint) != 0) add(record);
  }
  // /proc/swaps: a header, then "<file or device> <type> ...": a device is swapped to, a file
  // lies on the volume that holds it.
  std::istringstream lines(swaps);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    const std::string path = line.substr(0, line.find_first_of(" \t"));
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0) continue;
    const dev_t device = S_ISBLK(info.st_mode) ? info.st_rdev : info.st_dev;
    MountRecord record;
    record.Major = ::major(device);
    record.Minor = ::minor(device);
    add(record);
  }
  return disks;
}

bool FindBlockDevice(const MountRecord& record, BlockDevice* device, const std::string& sysfs) {
  unsigned major = record.Major, minor = record.Minor;
  const auto resolve = [&] {
    return RealPath(sysfs + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
  };
  std::string sys = resolve();
  if (sys.empty() && record.Source.rfind("/dev/", 0) == 0) {
    // btrfs and others report an anonymous device number; the source names the real one.
    struct stat info;
    if (stat(record.Source.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) {
      major = ::major(info.st_rdev);
      minor = ::minor(info.st_rdev);
      sys = resolve();
    }
  }
  if (sys.empty()) return false;
  BlockDevice result;
  result.SysPath = sys;
  result.Major = major;
  result.Minor = minor;
  // DEVNAME in uevent names the node below /dev.
  std::string text;
  ReadTextFile(sys + "/uevent", &text, 64 * 1024);
  std::istringstream uevent(text);
  std::string line;
  while (std::getline(uevent, line))
    if (line.rfind("DEVNAME=", 0) == 0) result.DevPath = "/dev/" + line.substr(8);
  if ((result.DevPath.empty() || !Exists(result.DevPath)) &&
      record.Source.rfind("/dev/", 0) == 0)
    result.DevPath = record.Source;
  result.Removable = ReadAttribute(DiskOf(sys) + "/removable", 16) == "1" ||
                     sys.find("/usb") != std::string::npos;
  *device = std::move(result);
  return true;
}

bool FindMountedBlockDevice(const std::string& mount_point, BlockDevice* device) {
  std::string place = mount_point;
  while (place.size() > 1 && place.back() == '/') place.pop_back();
  std::string text;
  ReadTextFile("/proc/self/mountinfo", &text);
  std::optional<MountRecord> mount;
  for (MountRecord& record : ParseMountInfo(text))
    if (record.MountPoint == place) mount = std::move(record);
  return mount && FindBlockDevice(*mount, device);
}

bool ProbeLabelAndUuid(const std::string& dev_path, const UdevRecord& udev, std::string* label,
                       std::string* uuid) {
  label->clear();
  uuid->clear();
  if (!dev_path.empty() && ProbeWithBlkid(dev_path, label, uuid, nullptr)) return true;
  // A record with a type but no label is a volume without one.
  if (!udev.FsType.empty() || !udev.Label.empty() || !udev.Uuid.empty()) {
    *label = udev.Label;
    *uuid = udev.Uuid;
    return true;
  }
  const std::string device_real = dev_path.empty() ? std::string() : RealPath(dev_path);
  if (device_real.empty()) return false;
  *label = LinkNameFor("/dev/disk/by-label", device_real);
  *uuid = LinkNameFor("/dev/disk/by-uuid", device_real);
  return !label->empty() || !uuid->empty();
}

namespace {

// 16 bytes as blkid writes a UUID: "0449b030-2ad9-4a57-8f8e-0123456789ab".
std::string UuidText(const std::uint8_t (&bytes)[16]) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0xF]);
  }
  return text;
}

}  // namespace

bool AskFileSystemLabelAndUuid(const MountRecord& mount, std::string* label, std::string* uuid) {
  label->clear();
  uuid->clear();
  const int fd = RetryOnEintr(
      [&] { return open(mount.MountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return false;
  // A folder left bare by an unmount belongs to the file system below: its label is not this.
  // (A btrfs subvolume's folders have a device number of their own: the mount is compared.)
  struct statx folder {};
  char text[FSLABEL_MAX + 1] = {};
  const bool labelled = statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &folder) == 0 &&
                        (folder.stx_mask & STATX_MNT_ID) != 0 &&
                        folder.stx_mnt_id == static_cast<std::uint64_t>(mount.Id) &&
                        ioctl(fd, FS_IOC_GETFSLABEL, text) == 0;
  if (labelled) label->assign(text, strnlen(text, FSLABEL_MAX));
  struct {
    std::uint8_t len;
    std::uint8_t bytes[16];
  } given{16, {}};
  // FS_IOC_GETFSUUID, which the C library's kernel headers may not have yet; btrfs answers its
  // own question instead.
  constexpr unsigned long kGetFsUuid = _IOR(0x15, 0, decltype(given));
  btrfs_ioctl_fs_info_args btrfs{};
  if (labelled && ioctl(fd, kGetFsUuid, &given) == 0 && given.len == 16) {
    *uuid = UuidText(given.bytes);
  } else if (labelled && mount.FsType == "btrfs" && ioctl(fd, BTRFS_IOC_FS_INFO, &btrfs) == 0) {
    *uuid = UuidText(btrfs.fsid);
  }
  close(fd);
  return labelled;
}

std::string ProbeFileSystemType(const std::string& dev_path, const UdevRecord& udev) {
  std::string type;
  if (!dev_path.empty()) ProbeWithBlkid(dev_path, nullptr, nullptr, &type);
  return type.empty() ? udev.FsType : type;
}

UsbPlace FindUsbPlace(const std::string& sys_path) {
  // From the device up: the first USB device directory is the stick's; above it, its hubs on
  // the same bus, then that bus's root hub "usb2", then the host controller.
  std::vector<std::string> parts;
  std::istringstream components(sys_path);
  std::string part;
  while (std::getline(components, part, '/')) {
    if (!part.empty()) parts.push_back(part);
  }
  std::string bus;
  std::size_t device = parts.size();
  while (device-- > 0 && !IsUsbDeviceName(parts[device], &bus)) {
  }
  if (device >= parts.size()) return {};
  std::size_t root_hub = device;
  std::string hub_bus;
  while (root_hub-- > 0 && IsUsbDeviceName(parts[root_hub], &hub_bus) && hub_bus == bus) {
  }
  if (root_hub == 0 || root_hub >= parts.size() || parts[root_hub] != "usb" + bus) return {};
  const std::string& controller = parts[root_hub - 1];
  if (!IsPlainName(controller)) return {};
  std::string controller_dir, directory;
  for (std::size_t i = 0; i <= device; ++i) {
    directory += "/" + parts[i];
    if (i + 1 == root_hub) controller_dir = directory;
  }
  // "pci" or "platform": the bus the controller sits on, as udev's paths name it.
  std::string kind = RealPath(controller_dir + "/subsystem");
  kind = kind.substr(kind.rfind('/') + 1);
  UsbPlace place;
  place.Port = (IsPlainName(kind) ? kind + "-" : std::string()) + controller + "-usb" + bus +
               "-" + parts[device].substr(bus.size() + 1);
  place.Serial = PrintableSerial(ReadAttribute(directory + "/serial", 1024));
  return place;
}

std::int64_t DiskCapacity(const std::string& sys_path) {
  const std::string text = ReadAttribute(DiskOf(sys_path) + "/size", 64);
  constexpr std::int64_t kMaxSectors = std::numeric_limits<std::int64_t>::max() / 512;
  std::int64_t sectors = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || sectors > (kMaxSectors - (c - '0')) / 10) return 0;
    sectors = sectors * 10 + (c - '0');
  }
  return sectors * 512;
}

std::uint32_t SerialFromUuid(const std::string& uuid) {
  std::string digits;
  for (char c : uuid)
    if (HexValue(c) >= 0) digits.push_back(c);
  if (digits.size() < 8) return 0;
  // "ABCD-1234" is the serial itself; 16 digits are an NTFS serial whose low half Windows shows.
  const bool ntfs = digits.size() == 16 && uuid.size() == 16;
  const std::string chosen = ntfs ? digits.substr(8) : digits.substr(0, 8);
  std::uint32_t serial = 0;
  for (char c : chosen) serial = (serial << 4) | static_cast<std::uint32_t>(HexValue(c));
  return serial;
}

std::uint32_t SerialFromFsid(std::uint32_t fsid0, std::uint32_t fsid1, unsigned major,
                             unsigned minor) {
  std::uint32_t serial = fsid0 ^ ((fsid1 << 16) | (fsid1 >> 16));
  if (serial == 0) serial = 0x4F520000u ^ (major << 20) ^ minor;  // "OR" + the device number
  return serial != 0 ? serial : 1;
}

std::uint32_t SectorSizeOf(const std::string& mount_point, const std::string& sys_path) {
#ifdef STATX_DIOALIGN
  struct statx info;
  if (statx(AT_FDCWD, mount_point.c_str(), AT_STATX_DONT_SYNC, STATX_DIOALIGN, &info) == 0 &&
      (info.stx_mask & STATX_DIOALIGN) && info.stx_dio_offset_align > 0)
    return info.stx_dio_offset_align;
#else
  (void)mount_point;
#endif
  if (!sys_path.empty()) {
    for (const std::string& dir : {sys_path, DiskOf(sys_path)}) {
      const std::string text = ReadAttribute(dir + "/queue/logical_block_size", 64);
      const long size = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
      if (size >= 512 && size <= (1 << 16)) return static_cast<std::uint32_t>(size);
    }
  }
  return 512;
}

bool FreeSpaceOf(const std::string& directory, std::int64_t* free_to_caller,
                 std::int64_t* total) {
  struct statvfs info;
  if (RetryOnEintr([&] { return statvfs(directory.c_str(), &info); }) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  if (free_to_caller) *free_to_caller = static_cast<std::int64_t>(info.f_bavail) * info.f_frsize;
  if (total) *total = static_cast<std::int64_t>(info.f_blocks) * info.f_frsize;
  return true;
}

}  // namespace platform
