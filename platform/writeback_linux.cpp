#include "platform/writeback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/eintr.h"
#include "platform/mountinfo.h"
#include "platform/volume_probe.h"

namespace platform {
namespace {

constexpr long kFuseMagic = 0x65735546;

// One volume's background sync, by its device number.
struct Writeback {
  bool running = false;
  bool again = false;  // more was written while the running sync went on
  int error = 0;       // the first failure not yet taken
};

struct Writebacks {
  std::mutex mutex;
  std::condition_variable ended;
  std::map<dev_t, Writeback> by_device;
};

// Never destroyed: a background sync may still be running when the program exits.
Writebacks& All() {
  static auto* all = new Writebacks;
  return *all;
}

bool DeviceOf(int fd, dev_t* device) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  *device = info.st_dev;
  return true;
}

// Syncs until a sync has begun after the last write it was asked to cover. Owns `fd`.
void SyncVolume(int fd, dev_t device) {
  Writebacks& all = All();
  std::unique_lock lock(all.mutex);
  for (;;) {
    all.by_device[device].again = false;
    lock.unlock();
    const int error = syncfs(fd) == 0 ? 0 : errno;
    lock.lock();
    Writeback& state = all.by_device[device];
    if (error != 0 && state.error == 0) state.error = error;
    if (!state.again) break;
  }
  // Closed before anyone hears that the sync ended, so that a stick ejected then is not held
  // busy; and outside the lock, since a close reaches the driver, which may not answer. A write
  // asking for another sync meanwhile is left to the next write or to the job's own sync.
  lock.unlock();
  close(fd);
  lock.lock();
  Writeback& state = all.by_device[device];
  state.running = false;
  if (state.error == 0) all.by_device.erase(device);
  lock.unlock();
  all.ended.notify_all();
}

}  // namespace

dev_t UserSpaceVolumeOf(int fd) {
  struct statfs info {};
  dev_t device = 0;
  if (RetryOnEintr([&] { return fstatfs(fd, &info); }) != 0 || info.f_type != kFuseMagic ||
      !DeviceOf(fd, &device))
    return 0;
  return device;
}

void KeepWritingBack(int fd, dev_t device) {
  Writebacks& all = All();
  std::lock_guard lock(all.mutex);
  Writeback& state = all.by_device[device];
  if (state.running) {
    state.again = true;
    return;
  }
  // The sync's own descriptor: the file may be closed while it runs.
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return;
  try {
    std::thread(SyncVolume, own, device).detach();
    state.running = true;
  } catch (const std::system_error&) {
    close(own);  // no thread to spare: the volume is synced at the job's end all the same
  }
}

int TakeWritebackError(int fd) {
  dev_t device;
  if (!DeviceOf(fd, &device)) return 0;
  Writebacks& all = All();
  std::unique_lock lock(all.mutex);
  // The caller's own sync has just written everything, so a running one ends soon; a stick
  // that hangs held that sync first, and the caller's wait for it has its own time-out.
  all.ended.wait(lock, [&] {
    const auto it = all.by_device.find(device);
    return it == all.by_device.end() || !it->second.running;
  });
  const auto it = all.by_device.find(device);
  if (it == all.by_device.end()) return 0;
  const int error = it->second.error;
  all.by_device.erase(it);
  return error;
}

void DropDeviceCache(int fd) {
  dev_t device;
  if (!DeviceOf(fd, &device) || major(device) == 0) return;  // no block device behind it
  MountRecord mount;
  mount.Major = major(device);
  mount.Minor = minor(device);
  BlockDevice block;
  if (!FindBlockDevice(mount, &block) || block.DevPath.empty()) return;
  const int node = RetryOnEintr(
      [&] { return open(block.DevPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); });
  if (node < 0) return;
  struct stat info {};
  if (fstat(node, &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == device)
    posix_fadvise(node, 0, 0, POSIX_FADV_DONTNEED);
  close(node);
}

}  // namespace platform
