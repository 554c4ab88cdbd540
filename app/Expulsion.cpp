#include "app/Expulsion.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "app/Idioma.h"
#include "app/TextoError.h"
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

// "(Acceso denegado; org.freedesktop.UDisks2.Error.NotAuthorized: Not authorized)".
std::u16string Causa(std::uint32_t error, const TFinExpulsion& fin) {
  std::u16string causa = u"(" + MensajeError(error);
  if (!fin.ErrorDbus.empty()) {
    causa += u"; " + platform::FromUtf8(fin.ErrorDbus);
    if (!fin.MensajeDbus.empty()) causa += u": " + platform::FromUtf8(fin.MensajeDbus);
  }
  return causa + u")";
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

// `traducir` gives each fixed piece in the language wanted; the cause is the system's own.
std::u16string TextoExpulsionEn(const TFinExpulsion& fin,
                                std::u16string (*traducir)(std::u16string_view)) {
  if (fin.Error != 0) return traducir(u"no se pudo expulsar ") + Causa(fin.Error, fin);
  if (fin.Apagada) return traducir(u"expulsado y apagado");
  if (fin.ErrorApagar != 0)
    return traducir(u"expulsado; no se pudo apagar ") + Causa(fin.ErrorApagar, fin);
  return traducir(u"expulsado");
}

std::u16string SinTraducir(std::u16string_view espanol) { return std::u16string(espanol); }

std::u16string Traducido(std::u16string_view espanol) { return Tr(espanol); }

}  // namespace

std::u16string TextoExpulsion(const TFinExpulsion& fin) {
  return TextoExpulsionEn(fin, SinTraducir);
}

std::u16string TextoExpulsionMostrado(const TFinExpulsion& fin) {
  return TextoExpulsionEn(fin, Traducido);
}
