// Drives: mounted volumes, reached through their mount points and shown to the user by a name
// (drive_names.h). The Linux table reads /proc/self/mountinfo on every ListDrives; tests install
// a fake table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

// One drive of a table.
struct DriveEntry {
  std::u16string Name;     // the user's name for it: "C", "E", "AB"
  std::string MountPoint;  // where it is mounted, without a trailing slash ("/" for the root)
};

// Who a volume is and where its device hangs (GetVolumeIdentity).
struct VolumeIdentity {
  std::u16string Label;  // may be empty
  std::uint32_t Serial = 0;
  // The label was read, from the device or from what udev recorded: an empty one is a volume
  // without one. False: no one could tell (a device the user may not read, and no udev).
  bool LabelRead = false;
  // The USB port the volume's device hangs from, "pci-0000:00:14.0-usb2-1.4" (controller, bus,
  // ports from the root hub): the same socket gives the same path whatever stick is in it, and
  // its USB 2 and USB 3 sides differ. Empty for a device on no USB.
  std::string Port;
  std::string HardwareSerial;  // the serial the stick's USB device gives; empty: none
  std::int64_t Capacity = 0;   // bytes of the whole device; 0 when unknown
};

class Drives {
 public:
  virtual ~Drives() = default;

  // Main thread (device refresh). Re-reads the volume table and returns every drive in it, in
  // the order of their names (DriveNameBefore). There is no limit to their number.
  virtual std::vector<DriveEntry> ListDrives() = 0;
  // Main thread. Whether a volume has been mounted, unmounted or mounted elsewhere since
  // ListDrives last read the table. Cheap enough for every timer tick.
  virtual bool TableChanged() = 0;

  // Any thread. The calls below name a drive by its mount point as ListDrives or DriveOf gave
  // it (trailing slashes do not matter) and read the table as last read; one that is not in it
  // fails with ERROR_PATH_NOT_FOUND (DRIVE_NO_ROOT_DIR for the type).
  virtual std::uint32_t GetDriveType(const std::string& mount_point) = 0;
  // Whether the volume is the system's own ("/") or lies on a disk the running system needs (the
  // disk of /, /boot, /boot/efi, /usr, /var, /home or a swap area): a copy never writes it.
  virtual bool IsSystemDisk(const std::string& mount_point) = 0;
  // Volume label (may be empty), serial, whether the label could be read, and the device's
  // port, serial and capacity. False when the volume cannot be read. Reads the device (a stick
  // may take long to answer).
  virtual bool GetVolumeIdentity(const std::string& mount_point, VolumeIdentity* identity) = 0;
  // Its label and serial alone.
  bool GetVolumeInformation(const std::string& mount_point, std::u16string* name,
                            std::uint32_t* serial) {
    VolumeIdentity identity;
    if (!GetVolumeIdentity(mount_point, &identity)) return false;
    if (name) *name = identity.Label;
    if (serial) *serial = identity.Serial;
    return true;
  }
  // The file system the volume holds, as Linux names it ("vfat", "exfat", "ntfs", "ext4"); for a
  // volume mounted through FUSE, the one its device holds, not "fuseblk". Empty when unknown.
  virtual std::string GetFileSystemName(const std::string& mount_point) = 0;
  // Sector size of the volume (direct-I/O alignment).
  virtual bool GetDiskFreeSpace(const std::string& mount_point,
                                std::uint32_t* bytes_per_sector) = 0;
  // Whether the folder open at `folder_fd` (opened from mount_point) is that drive's root now:
  // false once the drive is unmounted and the bare folder it was mounted on is left.
  virtual bool IsMountedFolder(const std::string& mount_point, int folder_fd) = 0;
  // Free bytes for the caller and total bytes.
  virtual bool GetDiskFreeSpaceEx(const std::string& mount_point, std::int64_t* free_to_caller,
                                  std::int64_t* total) = 0;
  // Where the drive the user knows by `name` is mounted ("e" finds "E"). False for a name not
  // in the table. Only paths written with a drive's name need it (paths.h).
  virtual bool MountPoint(const std::u16string& name, std::string* directory) = 0;
  // The drive that holds a Linux path (longest mount point) and the rest of the path below it
  // ("" for the mount point itself, else starting without a slash).
  virtual bool DriveOf(const std::string& linux_path, DriveEntry* drive, std::string* rest) = 0;
};

// The table in use; the Linux one unless a test installed another. Safe from any thread.
std::shared_ptr<Drives> CurrentDrives();
void SetDrives(std::shared_ptr<Drives> drives);
// Where the Linux table reads about devices: sysfs, and udev's database (what a user who may
// not read a device learns of it). Tests give fixture folders.
struct SystemFolders {
  std::string Sys = "/sys";
  std::string UdevData = "/run/udev/data";
};
std::shared_ptr<Drives> MakeLinuxDrives(const SystemFolders& folders = {});

// A table for tests: directories taken for mounted volumes with the identity given here. Free
// space and the mount check come from the directory's real file system; a directory in the
// table is mounted as long as it is the same directory.
struct FakeDrive {
  // The drive's name; empty: the table names it as the Linux one would (C for "/", then D on
  // in the order of Put, then AA, AB, ...).
  std::u16string Letter;
  std::string Directory;
  std::u16string Label;
  std::uint32_t Serial = 0;
  std::uint32_t Type = DRIVE_REMOVABLE;
  std::uint32_t SectorSize = 512;
  bool Readable = true;  // false: GetVolumeInformation fails (an empty card reader)
  std::string FileSystem = {};  // what GetFileSystemName gives
  bool System = false;  // on a disk the system needs (a drive at "/" always is)
  bool LabelRead = true;         // VolumeIdentity's
  std::string Port = {};         // VolumeIdentity's
  std::string HardwareSerial = {};
  std::int64_t Capacity = 0;
};

class FakeDrives : public Drives {
 public:
  // Main thread: add, replace or remove a drive between refreshes. A drive put with a name
  // replaces the one of that name; one put without a name replaces the unnamed one put at the
  // same directory and keeps its name. Returns the drive's name.
  virtual std::u16string Put(const FakeDrive& drive) = 0;
  virtual void Remove(const std::u16string& name) = 0;
};
std::shared_ptr<FakeDrives> MakeFakeDrives();

}  // namespace platform
