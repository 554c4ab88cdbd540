#include "cli/ProgramaCli.h"

#include <algorithm>
#include <thread>

#include "app/InformeTrabajos.h"
#include "app/NombresPuertos.h"
#include "cli/Salida.h"
#include "platform/locale.h"
#include "web/PaginaWeb.h"

TProgramaCli::TProgramaCli() {
  programa_.ConServidorEstado = false;
  // No window waits on the probes here, and a stick may be named by its label or serial: a busy
  // machine's slow answer must not leave it nameless. A stick that never answers still ends the
  // wait.
  programa_.PlazoSondeo = std::chrono::seconds(10);
  programa_.MostrarMensaje = [this](const std::u16string& texto) { mensajes_.push_back(texto); };
  // Every job leaves its record, whichever front end ran it.
  programa_.Informe = TInformeTrabajos(CarpetaInformesDelUsuario());
  ConectarPaginaWeb(programa_);
  programa_.FormCreate();
  // The window shows this in its notice; here nothing else would say it.
  const std::u16string aviso_puertos = AvisoNombresPuertos(
      programa_.NombresPuertos, RutaNombresPuertos(programa_.RutaConfiguracion));
  if (!aviso_puertos.empty()) Avisar(platform::ToUtf8(aviso_puertos));
  Recordar();
}

TProgramaCli::~TProgramaCli() {
  if (!cerrado_) Cerrar(LimiteCierre());
}

void TProgramaCli::Actualizar() {
  programa_.Actualizar(false);
  Recordar();
}

void TProgramaCli::Recordar() {
  for (const auto& hilo : programa_.DList) {
    if (std::find(conocidos_.begin(), conocidos_.end(), hilo) == conocidos_.end()) {
      conocidos_.push_back(hilo);
    }
  }
}

std::vector<std::u16string> TProgramaCli::TomarMensajes() { return std::move(mensajes_); }

bool TProgramaCli::Servir(std::uint16_t puerto, std::string* error) {
  if (puerto != 0) programa_.IdHTTPServer->SetPort(puerto);
  if (programa_.ActivarServidorEstado()) return true;
  *error = platform::ToUtf8(programa_.Aviso);
  return false;
}

std::chrono::milliseconds TProgramaCli::Intervalo() const {
  return std::chrono::milliseconds(std::max(50u, programa_.Entorno->IntervaloTimer.load()));
}

std::chrono::milliseconds TProgramaCli::LimiteCierre() const {
  return std::chrono::milliseconds(programa_.Entorno->TiempoError.load()) +
         std::chrono::seconds(5);
}

bool TProgramaCli::Cerrar(std::chrono::milliseconds limite) {
  cerrado_ = true;
  Recordar();
  programa_.TerminarDispositivos();
  const auto fin = std::chrono::steady_clock::now() + limite;
  for (;;) {
    const bool todos = std::all_of(conocidos_.begin(), conocidos_.end(),
                                   [](const auto& hilo) { return hilo->Finished(); });
    if (todos) return true;
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
