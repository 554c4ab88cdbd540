// Real file systems for tests: a sparse image formatted as ext4, xfs or btrfs, attached to a
// loop device (optionally with 4096-byte sectors) and mounted in a temporary folder. Needs root
// and loop devices; Available() tells whether this machine has them, so tests can skip cleanly.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace testing_support {

class LoopVolume {
 public:
  struct Options {
    std::int64_t size_bytes = 64 << 20;
    unsigned sector_size = 512;
    std::string label = {};  // empty: no label
    std::string uuid = {};   // empty: a random one
    // "ext4", "xfs" or "btrfs" (tools/setup.sh installs their tools). xfs and btrfs images are
    // made at least 300 and 128 MiB, the smallest their tools make; being sparse, they cost only
    // what is written. "exfat" and "ntfs", the file systems of the sticks people buy, are
    // mounted through their FUSE drivers (this kernel has none of its own); their tools take no
    // UUID: they get a random serial. "fat32" is mounted through fusefat, a FUSE driver that
    // cannot extend a file before writing it nor keep a file's mode.
    std::string file_system = "ext4";
  };

  // True when loop volumes can be made here (root, losetup, mkfs.ext4, mount).
  static bool Available();
  // True when volumes of `file_system` can be made here: loop volumes, and for a file system
  // mounted through FUSE, /dev/fuse and its driver and tools.
  static bool Available(const std::string& file_system);

  explicit LoopVolume(const Options& options);
  ~LoopVolume();
  LoopVolume(const LoopVolume&) = delete;
  LoopVolume& operator=(const LoopVolume&) = delete;

  bool ok() const { return mounted_; }
  const std::string& mount_point() const { return mount_point_; }
  const std::string& device() const { return device_; }
  // The image file behind the device: what the device holds, as far as it was written to it.
  const std::string& image() const { return image_; }
  const std::string& error() const { return error_; }

  // Unmounts and mounts the same device again at a new folder (a stick pulled and plugged in).
  bool Remount();
  // Unmounts, waiting a few seconds for a handle on the volume that is being let go of.
  bool Unmount();
  // Detaches the mount at once, as a stick pulled with its files still open does: whoever holds
  // a folder of it goes on using it; the mount-point folder is left bare.
  bool UnmountLazily();

 private:
  bool MountAt(const std::string& place);

  std::string work_dir_, image_, device_, mount_point_, error_;
  std::string mount_type_;  // what `mount -t` is given; empty: the type the device holds
  bool mounted_ = false;
  int remounts_ = 0;
};

// Runs a shell command; true when it exits 0. Output goes to `output` when given.
bool RunCommand(const std::string& command, std::string* output = nullptr);

// Unmounts what is mounted at `place`. An unmount refused as busy (a thread still letting go of a
// handle on the volume) is tried again until `wait` has passed. With `lazily_at_last`, a volume
// still busy then is detached lazily, which is said on standard error: whatever a test did, it
// leaves no mount behind. False, with the reason in `error`, when it stays mounted.
bool UnmountWithin(const std::string& place, std::chrono::milliseconds wait, bool lazily_at_last,
                   std::string* error = nullptr);

// How long an unmount waits for a volume that is being let go of.
inline constexpr std::chrono::seconds kUnmountWait{10};

}  // namespace testing_support
