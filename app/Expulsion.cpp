#include "app/Expulsion.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/eject.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/thread.h"

struct TExpulsion::TEstado {
  mutable std::mutex mutex;
  bool terminada = false;  // guarded by mutex
  TFinExpulsion fin;       // guarded by mutex
};

namespace {

// How long each call to udisks2 waits for its answer. The volume is flushed before, so that
// the unmount and the power-off have little to write: a service that has not answered in this
// time is taken to be hung.
constexpr auto kEsperaUdisks = std::chrono::seconds(5);
// A volume is busy for a moment whenever someone looks into it (a refresh reading its identity,
// a file manager, an indexer): the eject is tried again for this long before it is told.
constexpr auto kEsperaOcupado = std::chrono::seconds(10);
constexpr auto kPausaOcupado = std::chrono::milliseconds(200);

TFinExpulsion ExpulsarUnaVez(const std::string& montaje) {
  using platform::UdisksEject;
  TFinExpulsion fin;
  dev_t dispositivo = 0;
  fin.Error = platform::SyncVolume(montaje, &dispositivo);
  if (fin.Error != 0) return fin;
  const UdisksEject udisks = platform::EjectThroughUdisks(dispositivo, kEsperaUdisks);
  switch (udisks.outcome) {
    case UdisksEject::Outcome::kNoService:
      fin.Error = platform::UnmountVolume(montaje);
      return fin;
    case UdisksEject::Outcome::kFailed:
      fin.Error = udisks.error;
      break;
    case UdisksEject::Outcome::kUnmounted:
      // Still an eject: the data was flushed and the volume is unmounted, so the stick can be
      // pulled safely; a drive left powered on only keeps its light on. The failed power-off
      // is told, not counted as a failure.
      fin.ErrorApagar = udisks.error;
      break;
    case UdisksEject::Outcome::kPoweredOff:
      fin.Apagada = true;
      break;
  }
  fin.ErrorDbus = udisks.error_name;
  fin.MensajeDbus = udisks.error_message;
  return fin;
}

TFinExpulsion Expulsar(const std::string& montaje) {
  const auto limite = std::chrono::steady_clock::now() + kEsperaOcupado;
  TFinExpulsion fin = ExpulsarUnaVez(montaje);
  while (fin.Error == platform::ERROR_SHARING_VIOLATION &&
         std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(kPausaOcupado);
    fin = ExpulsarUnaVez(montaje);
  }
  return fin;
}


}  // namespace

TExpulsion::TExpulsion(const std::string& montaje) : estado_(std::make_shared<TEstado>()) {
  platform::StartThread([estado = estado_, montaje] {
    TFinExpulsion fin = Expulsar(montaje);
    std::lock_guard<std::mutex> lock(estado->mutex);
    estado->fin = std::move(fin);
    estado->terminada = true;
  });
}

bool TExpulsion::Terminada(std::uint32_t* error) const {
  std::lock_guard<std::mutex> lock(estado_->mutex);
  if (!estado_->terminada) return false;
  *error = estado_->fin.Error;
  return true;
}

TFinExpulsion TExpulsion::Fin() const {
  std::lock_guard<std::mutex> lock(estado_->mutex);
  return estado_->fin;
}

namespace {

// "no se pudo expulsar (Acceso denegado; org.freedesktop.UDisks2.Error.NotAuthorized: Not
// authorized)": the sentence, then the cause, the system's own words after its error's.
TMotivo ConCausa(std::u16string_view que, std::uint32_t error, const TFinExpulsion& fin) {
  const std::u16string plantilla(que);
  if (fin.ErrorDbus.empty()) return TMotivo(plantilla + u" (%1)", {ValorError(error)});
  if (fin.MensajeDbus.empty()) {
    return TMotivo(plantilla + u" (%1; %2)",
                   {ValorError(error), platform::FromUtf8(fin.ErrorDbus)});
  }
  return TMotivo(plantilla + u" (%1; %2: %3)",
                 {ValorError(error), platform::FromUtf8(fin.ErrorDbus),
                  platform::FromUtf8(fin.MensajeDbus)});
}

}  // namespace

TMotivo MotivoExpulsion(const TFinExpulsion& fin) {
  if (fin.Error != 0) return ConCausa(u"no se pudo expulsar", fin.Error, fin);
  if (fin.Apagada) return TMotivo(u"expulsado y apagado");
  if (fin.ErrorApagar != 0) return ConCausa(u"expulsado; no se pudo apagar", fin.ErrorApagar, fin);
  return TMotivo(u"expulsado");
}
