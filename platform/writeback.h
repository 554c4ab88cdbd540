// The drivers of the sticks people buy (exFAT, NTFS) run in user space here, through FUSE, and
// write what they are given into the cache of the stick's block device. Nothing moves those
// pages to the stick until the volume is synced, so a stick written that way would do all its
// writing at the job's end, and reads that page cache back as if it were the stick. These
// calls keep its device writing while the job goes on, and send its read-back to the device.
// Internal to the platform layer.
#pragma once

#include <sys/types.h>

namespace platform {

// The device number of the volume of `fd` when that volume is driven through FUSE; 0 otherwise.
dev_t UserSpaceVolumeOf(int fd);

// Any thread; returns at once. Starts syncing the volume of `fd`, whose device is `device`
// (UserSpaceVolumeOf, taken once when the file was opened: this runs after every write), in
// the background, or, while a sync of it is under way, has another follow it, so that what was
// written since reaches the device too. A failure is kept for TakeWritebackError.
void KeepWritingBack(int fd, dev_t device);

// After a sync of the volume of `fd`: waits for its background sync to end and returns the first
// failure one of them met since the last call (an errno, 0 for none), clearing it. A failure
// the background sync took is then not lost to the caller's own sync.
int TakeWritebackError(int fd);

// After a sync of the volume of `fd`: drops the clean pages its block device keeps cached, so
// that what is read from the volume next (a copy read back to be checked) comes from the device
// and not from the memory the driver wrote into. Needs the device node to be readable (root);
// otherwise the pages stay and such reads may be answered from memory.
void DropDeviceCache(int fd);

}  // namespace platform
