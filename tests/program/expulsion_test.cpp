// Ejecting a real loop-mounted volume through a udisks2 of the test's own on a private bus, and
// where no udisks2 can be reached: what is asked of it and in which order, whether the volume
// ends unmounted, and what the eject says about it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "app/Expulsion.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "tests/support/bus_privado.h"
#include "tests/support/esperar.h"
#include "tests/support/loop_volume.h"
#include "tests/support/temp_folder.h"
#include "tests/support/udisks_falso.h"

namespace {

using testing_support::BusPrivado;
using testing_support::LoopVolume;
using testing_support::UdisksFalso;
using Respuesta = UdisksFalso::Respuesta;

// Ejects real loop-mounted volumes and compares the reported result with the kernel's mount table,
// read by Montado. A test mounts a volume, starts a private bus, in some tests puts a fake udisks2
// on it, and passes the volume and a bus address to Expulsar, which waits for the end. The address
// travels through DBUS_SYSTEM_BUS_ADDRESS, a variable of the whole process that the fixture saves
// and puts back, so these tests cannot run side by side in one process.
bool Montado(const std::string& punto) {
  std::ifstream tabla("/proc/self/mountinfo");
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string texto((std::istreambuf_iterator<char>(tabla)),
                          std::istreambuf_iterator<char>());
  // The spaces on both sides match a whole field, so /mnt/a is not found in a line for /mnt/ab.
  return texto.find(" " + punto + " ") != std::string::npos;
}

class ExpulsionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LoopVolume::Available()) GTEST_SKIP() << "no loop volumes here";
    if (!BusPrivado::Disponible()) GTEST_SKIP() << "no dbus-daemon here";
    // The value is copied into a string, because a later setenv may invalidate the pointer from
    // getenv.
    if (const char* antes = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) antes_ = antes;
  }
  void TearDown() override {
    if (antes_) {
      setenv("DBUS_SYSTEM_BUS_ADDRESS", antes_->c_str(), 1);
    } else {
      // A variable that was not set is removed rather than left empty, as the two are different to
      // a reader of the environment.
      unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
  }

  // Ejects the volume with the system bus at `direccion`, waiting for the end longer than the
  // eject's own time-outs.
  static TFinExpulsion Expulsar(const LoopVolume& volumen, const std::string& direccion) {
    // Must come before the TExpulsion is built: its construction starts the eject, with no
    // separate call to do so.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", direccion.c_str(), 1);
    const TExpulsion expulsion(volumen.mount_point());
    std::uint32_t error = 0;
    EXPECT_TRUE(testing_support::Esperar([&] { return expulsion.Terminada(&error); },
                                         std::chrono::seconds(60)));
    const TFinExpulsion fin = expulsion.Fin();
    // The code handed out by Terminada and the one in the final result must be the same.
    EXPECT_EQ(error, fin.Error);
    return fin;
  }

 private:
  // Empty when the variable was not set before the test.
  std::optional<std::string> antes_;
};

// The device number of the file system mounted at that point. Ask while the volume is mounted:
// afterwards the same path gives the number of the file system that holds the directory.
dev_t Dispositivo(const LoopVolume& volumen) {
  struct stat estado {};
  EXPECT_EQ(stat(volumen.mount_point().c_str(), &estado), 0);
  return estado.st_dev;
}

TEST_F(ExpulsionTest, UdisksUnmountsThenPowersOffAndEveryFailureIsTold) {
  // The fake's records of its calls, compared as exact strings and in order. A power-off before
  // the unmount, or a call too many, fails the case.
  const std::string desmontar = std::string("Unmount sdb1");
  const std::string apagar = std::string("PowerOff Stick_0A1B2C3D");
  struct Caso {
    const char* nombre;
    Respuesta desmontar, apagar;
    bool con_unidad, puede_apagar;
    std::vector<std::string> llamadas;  // in their order
    std::uint32_t error;
    bool apagada;
    std::uint32_t error_apagar;
    // A prefix of the expected D-Bus error name; empty means that no error may be reported.
    std::string error_dbus;
    std::u16string texto;  // how it starts
  };
  // A failed power-off is kept apart from a failed eject: Error stays 0 and ErrorApagar holds the
  // code. Where there is no drive, or one that cannot be powered off, PowerOff is not called and
  // both codes stay 0.
  const Caso casos[] = {
      {"unmounted, then powered off", Respuesta::Bien, Respuesta::Bien, true, true,
       {desmontar, apagar}, 0, true, 0, "", u"expulsado y apagado"},
      // Nothing else is asked once the unmount is refused: the volume stays as it was.
      {"unmount not authorized", Respuesta::NoAutorizado, Respuesta::Bien, true, true,
       {desmontar}, platform::ERROR_ACCESS_DENIED, false, 0,
       "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain",
       u"no se pudo expulsar (Acceso denegado; org.freedesktop.UDisks2.Error."
       u"NotAuthorizedCanObtain: Not authorized to perform operation)"},
      {"power-off fails after the unmount", Respuesta::Bien, Respuesta::Falla, true, true,
       {desmontar, apagar}, 0, false, platform::ERROR_GEN_FAILURE,
       "org.freedesktop.UDisks2.Error.Failed",
       u"expulsado; no se pudo apagar (Un dispositivo conectado al sistema no funciona; "
       u"org.freedesktop.UDisks2.Error.Failed: Error powering off drive"},
      {"a loop device has no drive", Respuesta::Bien, Respuesta::Bien, false, true, {desmontar},
       0, false, 0, "", u"expulsado"},
      {"a drive that cannot be powered off", Respuesta::Bien, Respuesta::Bien, true, false,
       {desmontar}, 0, false, 0, "", u"expulsado"},
      // The eject ends, failed, when the call's wait runs out; the volume stays mounted.
      {"unmount never answered", Respuesta::Nunca, Respuesta::Bien, true, true, {desmontar},
       platform::WAIT_TIMEOUT, false, 0, "org.freedesktop.DBus.Error.", u"no se pudo expulsar ("},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Volume and bus are new for each case, since a successful eject leaves the volume unmounted.
    // Both must exist before the fake, which needs the bus address, the device number and the
    // mount point.
    LoopVolume volumen({});
    ASSERT_TRUE(volumen.ok()) << volumen.error();
    BusPrivado bus;
    ASSERT_TRUE(bus.ok()) << bus.Errores();
    UdisksFalso udisks(bus.Direccion(), {.numero = Dispositivo(volumen),
                                         .montaje = volumen.mount_point(),
                                         .desmontar = caso.desmontar,
                                         .apagar = caso.apagar,
                                         .con_unidad = caso.con_unidad,
                                         .puede_apagar = caso.puede_apagar});
    ASSERT_TRUE(udisks.ok());

    const TFinExpulsion fin = Expulsar(volumen, bus.Direccion());
    EXPECT_EQ(udisks.Llamadas(), caso.llamadas);
    EXPECT_EQ(fin.Error, caso.error);
    // Still mounted exactly when the eject failed. The case with a failed power-off has Error 0,
    // so its volume must be gone.
    EXPECT_EQ(Montado(volumen.mount_point()), caso.error != 0);
    EXPECT_EQ(fin.Apagada, caso.apagada);
    EXPECT_EQ(fin.ErrorApagar, caso.error_apagar);
    EXPECT_EQ(fin.ErrorDbus.substr(0, caso.error_dbus.size()), caso.error_dbus);
    // An empty prefix matches whatever the line above compares it with, so an unexpected error
    // would pass there. This check catches it.
    EXPECT_EQ(fin.ErrorDbus.empty(), caso.error_dbus.empty());
    const std::u16string texto = MotivoExpulsion(fin).Espanol();
    // Compared as a prefix too: "expulsado" would also accept "expulsado y apagado", and the check
    // of Apagada above tells those apart.
    EXPECT_EQ(texto.substr(0, caso.texto.size()), caso.texto) << platform::ToUtf8(texto);
  }
}

// A btrfs volume has an anonymous device number of its own; udisks2 knows it by its block
// device's.
TEST_F(ExpulsionTest, ABtrfsVolumeIsFoundByItsBlockDevice) {
  if (!LoopVolume::Available("btrfs")) GTEST_SKIP() << "no btrfs here";
  LoopVolume::Options opciones;
  opciones.file_system = "btrfs";
  LoopVolume volumen(opciones);
  ASSERT_TRUE(volumen.ok()) << volumen.error();
  struct stat dispositivo {};
  ASSERT_EQ(stat(volumen.device().c_str(), &dispositivo), 0);
  // The precondition of the test: if both numbers were equal, finding the volume by the wrong one
  // would pass unnoticed.
  ASSERT_NE(Dispositivo(volumen), dispositivo.st_rdev);
  BusPrivado bus;
  ASSERT_TRUE(bus.ok()) << bus.Errores();
  // The fake knows the volume by the number of the block device alone, so a search by the mount
  // point's st_dev finds nothing.
  UdisksFalso udisks(bus.Direccion(),
                     {.numero = dispositivo.st_rdev, .montaje = volumen.mount_point()});
  ASSERT_TRUE(udisks.ok());

  const TFinExpulsion fin = Expulsar(volumen, bus.Direccion());
  EXPECT_EQ(udisks.Llamadas(),
            (std::vector<std::string>{"Unmount sdb1", "PowerOff Stick_0A1B2C3D"}));
  EXPECT_EQ(fin.Error, 0u) << platform::ToUtf8(MotivoExpulsion(fin).Espanol());
  EXPECT_TRUE(fin.Apagada);
  EXPECT_FALSE(Montado(volumen.mount_point()));
}

TEST_F(ExpulsionTest, WithoutUdisksTheVolumeIsUnmountedDirectly) {
  testing_support::TempFolder carpeta;
  // Both ways of lacking udisks2 must end alike: a bus that answers but has no such service, and a
  // socket path in a new folder where nobody listens.
  for (const bool con_bus : {true, false}) {
    SCOPED_TRACE(con_bus ? "a bus without udisks2" : "no bus at all");
    LoopVolume volumen({});
    ASSERT_TRUE(volumen.ok()) << volumen.error();
    BusPrivado bus;
    ASSERT_TRUE(bus.ok()) << bus.Errores();
    const TFinExpulsion fin =
        Expulsar(volumen, con_bus ? bus.Direccion() : "unix:path=" + carpeta.path() + "/nadie");
    EXPECT_EQ(fin.Error, 0u) << platform::ToUtf8(MotivoExpulsion(fin).Espanol());
    EXPECT_FALSE(Montado(volumen.mount_point()));
    // Compared whole here: without udisks2 the text must not claim a power-off, nor report one
    // that failed.
    EXPECT_EQ(MotivoExpulsion(fin).Espanol(), u"expulsado");
  }
}

// Someone looking into the volume at that moment (a refresh, a file manager) makes it busy for
// a while: the eject waits it out instead of leaving a verified stick mounted.
TEST_F(ExpulsionTest, AVolumeBusyForAMomentIsEjectedOnceFreed) {
  testing_support::TempFolder carpeta;
  LoopVolume volumen({});
  ASSERT_TRUE(volumen.ok()) << volumen.error();
  // An open descriptor on the root directory is enough for the kernel to refuse the unmount as
  // busy. O_CLOEXEC keeps a program started meanwhile from inheriting it and holding the volume
  // longer.
  const int abierto = open(volumen.mount_point().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(abierto, 0);
  // Closes the descriptor after one second, while Expulsar is waiting in the main thread, so the
  // first attempts meet a busy volume.
  std::thread soltar([abierto] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    close(abierto);
  });
  const TFinExpulsion fin = Expulsar(volumen, "unix:path=" + carpeta.path() + "/nadie");
  // Joined before the checks, as destroying a thread that is still joinable would end the whole
  // program.
  soltar.join();
  EXPECT_EQ(fin.Error, 0u) << platform::ToUtf8(MotivoExpulsion(fin).Espanol());
  EXPECT_FALSE(Montado(volumen.mount_point()));
}

}  // namespace
