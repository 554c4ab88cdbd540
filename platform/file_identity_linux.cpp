// The identity of a file: its device and inode numbers and its mount, links followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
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

}  // namespace platform
