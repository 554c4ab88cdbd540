// What the Linux drive table asks the machine about one volume: its block device, label, UUID,
// serial, sector size and the USB port it hangs from. Internal to drives_linux.cpp (and its
// tests). Every file read here (sysfs, udev's database) is read bounded: a stick's descriptors
// reach them, and a test's fixture stands for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/mountinfo.h"

namespace platform {

struct BlockDevice {
  std::string SysPath;  // resolved /sys/devices/... directory of the device (partition or disk)
  std::string DevPath;  // "/dev/sda1"
  unsigned Major = 0, Minor = 0;  // its device number, also for a btrfs's anonymous one
  bool Removable = false;  // the disk is removable or sits on USB
};

// The block device a mount sits on (by its device number, else by a /dev source), looked up in
// the sysfs at `sys`; false when it has none.
bool FindBlockDevice(const MountRecord& record, BlockDevice* device,
                     const std::string& sys = "/sys");
// The block device of what is mounted at `mount_point` now (a later mount at the same place
// hides the earlier ones); false when it has none.
bool FindMountedBlockDevice(const std::string& mount_point, BlockDevice* device);

// The whole disk a block device lies on, in sysfs: the device itself when it is no partition.
std::string DiskOf(const std::string& sys_path);

// The disks (DiskOf) the running system needs: those that hold /, /boot, /boot/efi, /usr, /var
// or /home among `mounts`, or a swap area of `swaps` (the text of /proc/swaps). Any other
// volume on them is part of the system too.
std::set<std::string> SystemDisks(const std::vector<MountRecord>& mounts,
                                  const std::string& swaps, const std::string& sys = "/sys");

// udev's database (SystemFolders::UdevData), readable by every user: the file
// "b<major>:<minor>" holds lines "E:ID_FS_TYPE=exfat".
// What udev recorded of one device, from the lines "E:KEY=value" of its file.
struct UdevRecord {
  std::string Label;        // ID_FS_LABEL_ENC with its "\xNN" escapes undone, else ID_FS_LABEL
  std::string Uuid;         // ID_FS_UUID
  std::string FsType;       // ID_FS_TYPE
  std::string SerialShort;  // ID_SERIAL_SHORT: the serial the stick's USB device gives
};
// A device's file is a few hundred bytes; a longer one is no record of udev's.
inline constexpr std::size_t kMaxUdevRecordBytes = 64 * 1024;
// False, with an empty record, for a text longer than kMaxUdevRecordBytes. Lines that are no
// "E:KEY=value" and values with control characters or longer than a label can be are ignored.
bool ParseUdevRecord(const std::string& text, UdevRecord* record);
// The record of device `major`:`minor` in the database at `udev_data`; an empty one when there is
// none or it cannot be read.
UdevRecord ReadUdevRecord(const std::string& udev_data, unsigned major, unsigned minor);

// File system label and UUID as blkid gives them (empty when there is none), by probing the
// device; where the device cannot be read (a user who does not own it), as udev recorded them,
// else from the /dev/disk/by-label and by-uuid links. False when none of them tells: the label
// is then unknown, not empty.
bool ProbeLabelAndUuid(const std::string& dev_path, const UdevRecord& udev, std::string* label,
                       std::string* uuid);
// Label and UUID as the mounted file system itself gives them through its root folder
// (FS_IOC_GETFSLABEL, FS_IOC_GETFSUUID): ext4, xfs and btrfs answer anyone who may open the
// folder, where the device may be root's alone and udev keep no record. The UUID is written as
// blkid writes it, empty when the file system does not give it. False when the label is not
// given (a FUSE file system, an older kernel), or when what is at the mount point now is not
// the mount's file system (it was unmounted meanwhile).
bool AskFileSystemLabelAndUuid(const MountRecord& mount, std::string* label, std::string* uuid);
// The file system type the device holds as blkid names it ("vfat", "exfat", "ntfs"), else as
// udev recorded it; empty when neither tells.
std::string ProbeFileSystemType(const std::string& dev_path, const UdevRecord& udev);

// Where a block device hangs on USB, from its resolved sysfs directory (BlockDevice::SysPath).
struct UsbPlace {
  // The port: the host controller (its bus and address, "pci-0000:00:14.0"), the USB bus
  // number and the ports from the root hub down, "pci-0000:00:14.0-usb2-1.4". The bus number
  // tells the USB 2 and USB 3 sides of one physical socket apart (a controller has a root hub
  // for each), which udev's ID_PATH ("...-usb-0:1.4:1.0-...") does not: that is why the port
  // is read from sysfs. Empty for a device on no USB (loop, virtio, SATA, NVMe).
  std::string Port;
  // The serial the stick's USB device gives (its "serial" file), printable ASCII only; empty
  // when it gives none.
  std::string Serial;
};
UsbPlace FindUsbPlace(const std::string& sys_path);

// Bytes of the whole disk the device lies on (its "size" in 512-byte sectors); 0 when unknown.
std::int64_t DiskCapacity(const std::string& sys_path);

// The serial Windows would show for a file system UUID: "ABCD-1234" (vfat, exfat) gives
// 0xABCD1234, 16 hex digits (ntfs) their last 8, any other UUID its first 8 hex digits.
// 0 when the text holds no such digits.
std::uint32_t SerialFromUuid(const std::string& uuid);

// A non-zero serial for a volume without UUID, from statfs().f_fsid and its device number.
std::uint32_t SerialFromFsid(std::uint32_t fsid0, std::uint32_t fsid1, unsigned major,
                             unsigned minor);

// Direct-I/O alignment of the volume: statx STATX_DIOALIGN on the mount point, else the logical
// block size of the block device (the parent disk for a partition), else 512.
// Free bytes for the caller and total bytes of the file system holding `directory` (statvfs);
// false with the last error set when it cannot be read.
bool FreeSpaceOf(const std::string& directory, std::int64_t* free_to_caller,
                 std::int64_t* total);

std::uint32_t SectorSizeOf(const std::string& mount_point, const std::string& sys_path);

}  // namespace platform
