// The identity of a file (its device and inode numbers and its mount) and its final path, links
// followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/eintr.h"
#include "platform/errors.h"
#include "platform/file_paths.h"
#include "platform/files.h"

namespace platform {

bool GetFileIdentity(const std::u16string& path, FileIdentity* identity) {
  std::string linux_path;
  if (!ResolvePath(path, &linux_path)) return false;
  PathAt at;
  struct statx info;
  if (!at.Open(linux_path) || RetryOnEintr([&] {
        return statx(at.dir(), at.name(), AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_MNT_ID, &info);
      }) != 0) {
    SetLastError(ErrorForPath(linux_path, errno));
    return false;
  }
  identity->Device = makedev(info.stx_dev_major, info.stx_dev_minor);
  identity->Inode = info.stx_ino;
  // A kernel too old to tell the mount (before 5.8) leaves the device to stand in for it.
  identity->Mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : identity->Device;
  return true;
}

bool GetFinalPath(const std::u16string& path, std::string* final_path) {
  std::string linux_path;
  if (!ResolvePath(path, &linux_path)) return false;
  PathAt at;
  // O_PATH opens what the path leads to without reading it; the kernel then names it.
  const int fd = at.Open(linux_path)
                     ? RetryOnEintr([&] { return openat(at.dir(), at.name(), O_PATH | O_CLOEXEC); })
                     : -1;
  if (fd < 0) {
    SetLastError(ErrorForPath(linux_path, errno));
    return false;
  }
  std::string name(PATH_MAX, '\0');
  const ssize_t length =
      readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name.data(), name.size());
  const int error = errno;
  close(fd);
  if (length <= 0 || static_cast<std::size_t>(length) >= name.size()) {
    SetLastError(length < 0 ? ErrorFromErrno(error) : ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  name.resize(static_cast<std::size_t>(length));
  *final_path = std::move(name);
  return true;
}

}  // namespace platform
