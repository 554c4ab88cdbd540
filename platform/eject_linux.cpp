// The direct steps of an eject: syncfs and umount2.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/eject.h"
#include "platform/errors.h"
#include "platform/volume_probe.h"

namespace platform {

ErrorCode SyncVolume(const std::string& mount_point, dev_t* device) {
  const int fd = open(mount_point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  struct stat status;
  int error = 0;
  if (fstat(fd, &status) != 0 || syncfs(fd) != 0) error = errno;
  close(fd);
  if (error != 0) return ErrorFromErrno(error);
  // A btrfs mount has an anonymous st_dev; the mount table names its block device.
  BlockDevice block;
  *device = FindMountedBlockDevice(mount_point, &block) ? makedev(block.Major, block.Minor)
                                                        : status.st_dev;
  return ERROR_SUCCESS;
}

ErrorCode UnmountVolume(const std::string& mount_point) {
  if (umount2(mount_point.c_str(), UMOUNT_NOFOLLOW) != 0) return ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

}  // namespace platform
