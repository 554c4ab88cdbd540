// A volume's identity as the Linux drive table gives it to whoever runs this: tests run it as
// another user to see what a user who may not read the device learns.
//   identidad_volumen UDEV_DATA MOUNT_POINT
// prints the label (UTF-8), the serial (8 hex digits) and whether the label was read (1 or 0),
// one a line; exit status 1 when the volume cannot be read, 2 for bad usage.
#include <cstdio>
#include <string>

#include "platform/drives.h"
#include "platform/locale.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: identidad_volumen DATOS_UDEV MONTAJE\n");
    return 2;
  }
  platform::SystemFolders carpetas;
  carpetas.UdevData = argv[1];
  const auto unidades = platform::MakeLinuxDrives(carpetas);
  platform::VolumeIdentity identidad;
  if (!unidades->GetVolumeIdentity(argv[2], &identidad)) {
    std::fprintf(stderr, "no se pudo leer el volumen de %s\n", argv[2]);
    return 1;
  }
  std::printf("%s\n%08X\n%d\n", platform::ToUtf8(identidad.Label).c_str(),
              static_cast<unsigned>(identidad.Serial), identidad.LabelRead ? 1 : 0);
  return 0;
}
