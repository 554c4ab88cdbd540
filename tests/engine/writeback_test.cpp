// A stick whose driver runs through FUSE (exFAT here) keeps what it is given in its block
// device's cache until synced: what the copy writes must reach the device while the job goes on,
// not only at its sync, and what is read back after the sync must come from the device.
#include "platform/writeback.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/completion_port.h"
#include "platform/device_progress.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/volume_files.h"
#include "tests/support/esperar.h"
#include "tests/support/loop_volume.h"

namespace platform {
namespace {

constexpr std::uint32_t kBlock = 2 << 20;
constexpr int kBlocks = 16;
constexpr std::uint32_t kLongWaitMs = 30000;  // liveness only

bool Completes(const PortPtr& port, bool queued, Overlapped* ov) {
  if (!queued) return false;
  CompletionPacket packet;
  return port->Take(kLongWaitMs, &packet) && packet.Ov == ov;
}

TEST(Writeback, AFuseStickWritesItsDeviceDuringTheJobAndIsReadBackFromIt) {
  if (!testing_support::LoopVolume::Available("exfat")) GTEST_SKIP() << "needs exFAT through FUSE";
  testing_support::LoopVolume volume({.size_bytes = 128 << 20, .file_system = "exfat"});
  ASSERT_TRUE(volume.ok()) << volume.error();
  const int probe = open(volume.mount_point().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  EXPECT_NE(UserSpaceVolumeOf(probe), 0u);
  close(probe);

  const PortPtr port = CompletionPort::Create();
  const Handle root = OpenVolumeRoot(volume.mount_point());
  ASSERT_NE(root, kInvalidHandle) << GetLastError();
  ASSERT_TRUE(BindToPort(root, port));
  const Handle file = CreateFileAt(root, u"copia.bin", GENERIC_WRITE, CREATE_NEW,
                                   FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED);
  ASSERT_NE(file, kInvalidHandle) << GetLastError();
  ASSERT_TRUE(BindToPort(file, port));
  auto* buffer = static_cast<char*>(VirtualAlloc(kBlock));
  ASSERT_NE(buffer, nullptr);
  for (std::uint32_t i = 0; i < kBlock; ++i) buffer[i] = static_cast<char>(i * 7 + 1);

  std::uint64_t before = 0;
  ASSERT_TRUE(DeviceProgress(volume.mount_point(), &before));
  for (int i = 0; i < kBlocks; ++i) {
    Overlapped ov;
    ov.Offset = static_cast<std::uint32_t>(i) * kBlock;
    ASSERT_TRUE(Completes(port, WriteFile(file, buffer, kBlock, &ov), &ov)) << GetLastError();
  }
  // The kernel itself would write these pages only after half a minute; the file stays open and
  // nothing syncs it.
  const std::uint64_t written = std::uint64_t{kBlocks} * kBlock / 512;
  EXPECT_TRUE(testing_support::Esperar(
      [&] {
        std::uint64_t now = 0;
        return DeviceProgress(volume.mount_point(), &now) && now >= before + written;
      },
      std::chrono::seconds(20)))
      << "the device has not written what the driver was given";

  Overlapped flush;
  EXPECT_TRUE(Completes(port, FlushVolume(root, &flush), &flush)) << "the job's sync: " << GetLastError();
  EXPECT_TRUE(CloseHandle(file));

  // The check that follows the sync reads the stick, not the memory its driver wrote into.
  std::uint64_t synced = 0;
  ASSERT_TRUE(DeviceProgress(volume.mount_point(), &synced));
  const Handle reader =
      CreateFileAt(root, u"copia.bin", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING);
  ASSERT_NE(reader, kInvalidHandle) << GetLastError();
  ASSERT_TRUE(BindToPort(reader, port));
  for (int i = 0; i < kBlocks; ++i) {
    Overlapped ov;
    ov.Offset = static_cast<std::uint32_t>(i) * kBlock;
    ASSERT_TRUE(Completes(port, ReadFile(reader, buffer, kBlock, &ov), &ov)) << GetLastError();
  }
  std::uint64_t read = 0;
  ASSERT_TRUE(DeviceProgress(volume.mount_point(), &read));
  EXPECT_GE(read, synced + written) << "the read-back was answered from memory";
  VirtualFree(buffer);
  EXPECT_TRUE(CloseHandle(reader));
  EXPECT_TRUE(CloseHandle(root));
}

}  // namespace
}  // namespace platform
