// The progress a volume's device shows, read from the system's tables.
#include "platform/device_progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/loop_volume.h"

namespace {

namespace fs = std::filesystem;

// The count is that of the volume's own device; a folder that is no mount point has none.
TEST(DeviceProgress, CountsWhatTheVolumesDeviceMovesAndOnlyForAMountPoint) {
  if (!testing_support::LoopVolume::Available()) GTEST_SKIP() << "needs root and loop devices";
  testing_support::LoopVolume volume({});
  ASSERT_TRUE(volume.ok()) << volume.error();
  const fs::path root = volume.mount_point();
  fs::create_directories(root / "folder");
  std::uint64_t before = 0;
  ASSERT_TRUE(platform::DeviceProgress(root.string(), &before));
  testing_support::EscribirAzar(root / "a.bin", 1 << 20, 3);
  ASSERT_EQ(std::system(("sync -f " + root.string()).c_str()), 0);
  const struct {
    std::string place;
    bool known;
  } cases[] = {{root.string(), true},
               {root.string() + "/", true},
               {(root / "folder").string(), false},
               {(root / "missing").string(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    std::uint64_t now = 0;
    platform::SetLastError(0);
    EXPECT_EQ(platform::DeviceProgress(c.place, &now), c.known);
    if (c.known) {
      EXPECT_GE(now, before + (1 << 20) / 512) << "the megabyte written is counted";
    } else {
      EXPECT_EQ(platform::GetLastError(), platform::ERROR_NOT_SUPPORTED);
    }
  }
}

}  // namespace
