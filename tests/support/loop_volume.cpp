#include "tests/support/loop_volume.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

namespace testing_support {

bool RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return false;
  std::array<char, 4096> chunk;
  std::string text;
  size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) text.append(chunk.data(), n);
  int status = pclose(pipe);
  if (output) *output = text;
  return status == 0;
}

bool UnmountWithin(const std::string& place, std::chrono::milliseconds wait, bool lazily_at_last,
                   std::string* error) {
  const std::string quoted = "'" + place + "'";
  const auto end = std::chrono::steady_clock::now() + wait;
  std::string out;
  while (!RunCommand("umount " + quoted, &out)) {
    // Unmounted already (the program ejected it): done.
    if (out.find("not mounted") != std::string::npos) return true;
    // Anything but a busy volume (no such folder) will not change by waiting.
    const bool busy = out.find("busy") != std::string::npos;
    if (!busy || std::chrono::steady_clock::now() >= end) {
      if (busy && lazily_at_last && RunCommand("umount -l " + quoted, &out)) {
        std::cerr << "warning: " << place << " was still busy after "
                  << std::chrono::duration_cast<std::chrono::seconds>(wait).count()
                  << " s; detached lazily\n";
        return true;
      }
      if (error) *error = out;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

namespace {

// The commands that make the image and format it as options say. xfs and btrfs images are made
// no smaller than their tools accept.
std::string MakeFileSystem(const LoopVolume::Options& options, const std::string& image) {
  std::int64_t size = options.size_bytes;
  std::string mkfs, uuid_option = " -U ";
  if (options.file_system == "xfs") {
    size = std::max<std::int64_t>(size, 300LL << 20);
    // Its sectors no smaller than the device's, or the device refuses the mount.
    mkfs = "mkfs.xfs -f -q -s size=" + std::to_string(options.sector_size);
    uuid_option = " -m uuid=";
  } else if (options.file_system == "btrfs") {
    size = std::max<std::int64_t>(size, 128LL << 20);
    mkfs = "mkfs.btrfs -f -q";
  } else if (options.file_system == "exfat") {
    mkfs = "mkfs.exfat >/dev/null";
    uuid_option.clear();
  } else if (options.file_system == "ntfs") {
    mkfs = "mkntfs -F -Q -q";
    uuid_option.clear();
  } else if (options.file_system == "fat32") {
    mkfs = "mkfs.vfat -F 32 >/dev/null";
    uuid_option.clear();
  } else {
    mkfs = "mkfs.ext4 -F -q -b 4096";
  }
  if (!options.label.empty())
    mkfs += (options.file_system == "fat32" ? " -n '" : " -L '") + options.label + "'";
  if (!options.uuid.empty() && !uuid_option.empty()) mkfs += uuid_option + options.uuid;
  return "truncate -s " + std::to_string(size) + " " + image + " && " + mkfs + " " + image;
}

}  // namespace

bool LoopVolume::Available() {
  static const bool available = [] {
    if (geteuid() != 0) return false;
    return RunCommand("command -v losetup && command -v mkfs.ext4 && test -e /dev/loop-control");
  }();
  return available;
}

bool LoopVolume::Available(const std::string& file_system) {
  if (!Available()) return false;
  if (file_system == "exfat")
    return RunCommand("test -c /dev/fuse && command -v mkfs.exfat && command -v mount.exfat-fuse");
  if (file_system == "ntfs")
    return RunCommand("test -c /dev/fuse && command -v mkntfs && command -v mount.ntfs-3g");
  if (file_system == "fat32")
    return RunCommand("test -c /dev/fuse && command -v mkfs.vfat && command -v fusefat");
  return true;
}

namespace {

// The FUSE drivers are named for `mount -t`; the kernel's own file systems are found on the
// device.
std::string MountType(const std::string& file_system) {
  if (file_system == "exfat") return "exfat-fuse";
  if (file_system == "ntfs") return "ntfs-3g";
  if (file_system == "fat32") return "fusefat";
  return "";
}

}  // namespace

bool LoopVolume::MountAt(const std::string& place) {
  // fusefat has no helper that `mount -t` finds: it is run itself, writable ("rw+").
  if (mount_type_ == "fusefat") {
    mounted_ = RunCommand("fusefat -o rw+ " + device_ + " " + place, &error_);
    return mounted_;
  }
  const std::string type = mount_type_.empty() ? "" : " -t " + mount_type_;
  mounted_ = RunCommand("mount" + type + " " + device_ + " " + place, &error_);
  return mounted_;
}

LoopVolume::LoopVolume(const Options& options) {
  char pattern[] = "/tmp/orsanta-volume-XXXXXX";
  if (!mkdtemp(pattern)) {
    error_ = "mkdtemp failed";
    return;
  }
  work_dir_ = pattern;
  mount_type_ = MountType(options.file_system);
  image_ = work_dir_ + "/image";
  mount_point_ = work_dir_ + "/mnt0";
  std::filesystem::create_directories(mount_point_);
  if (!RunCommand(MakeFileSystem(options, image_), &error_)) return;
  // Tests running side by side may race for the same free loop device: try again.
  std::string out;
  bool attached = false;
  for (int attempt = 0; attempt < 5 && !attached; ++attempt) {
    if (attempt > 0) usleep(200000);
    attached = RunCommand(
        "losetup -f --show -b " + std::to_string(options.sector_size) + " " + image_, &out);
  }
  if (!attached) {
    error_ = out;
    return;
  }
  device_ = out.substr(0, out.find('\n'));
  MountAt(mount_point_);
}

bool LoopVolume::Unmount() {
  if (!mounted_) return true;
  mounted_ = !UnmountWithin(mount_point_, kUnmountWait, false, &error_);
  return !mounted_;
}

bool LoopVolume::UnmountLazily() {
  if (!mounted_) return true;
  mounted_ = !RunCommand("umount -l " + mount_point_, &error_);
  return !mounted_;
}

bool LoopVolume::Remount() {
  if (!Unmount()) return false;
  mount_point_ = work_dir_ + "/mnt" + std::to_string(++remounts_);
  std::filesystem::create_directories(mount_point_);
  return MountAt(mount_point_);
}

LoopVolume::~LoopVolume() {
  if (mounted_) UnmountWithin(mount_point_, kUnmountWait, true, &error_);
  // A device still held by a lazily detached volume is let go of when its last user is.
  if (!device_.empty() && !RunCommand("losetup -d " + device_, &error_))
    std::cerr << "warning: could not detach " << device_ << ": " << error_;
  if (!work_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(work_dir_, ignored);
  }
}

}  // namespace testing_support
