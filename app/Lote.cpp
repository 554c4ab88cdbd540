// Batch mode (TLote.h): the master set given to each stick that comes, its end followed, and
// the sticks read back and matched ejected.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Idioma.h"
#include "app/TPrograma.h"
#include "app/TallaStr.h"
#include "app/TextoError.h"
#include "app/UnidadEnAviso.h"
#include "platform/drives.h"
#include "platform/errors.h"

namespace {

// How long an eject may take (a flush of what the stick's cache still holds, then the unmount)
// before the stick counts as not ejected; its thread is left to end on its own.
constexpr auto kLimiteExpulsion = std::chrono::seconds(60);

}  // namespace

TResultadoLote TPrograma::ModoLote(bool activar, bool fijos) {
  if (!activar) {
    Lote.Activo = false;
    return {false, Tr(u"Modo por lotes desactivado.")};
  }
  Lote.Activo = true;
  Lote.Fijos = fijos;
  Lote.TallaReferencia = 0;
  // Only sticks plugged from now on get the set: those already here were chosen, or not, by
  // the user.
  DejarAlUsuario();
  if (!OCopia || Lote.Maestro.empty()) {
    return {true, Tr(u"Modo por lotes: arrastre los archivos que recibirá cada memoria que se "
                     u"conecte después; verificada, se expulsa.")};
  }
  return {true, Tr(u"Modo por lotes: cada memoria que se conecte recibe lo último arrastrado "
                   u"y, verificada, se expulsa.")};
}

void TPrograma::NombrarMaestro(const std::vector<std::string>& nombres) {
  // A mode that waited for its set treats the sticks here now as it treats those here when it
  // is turned on.
  if (Lote.Activo && Lote.Maestro.empty()) DejarAlUsuario();
  Lote.Maestro = nombres;
}

void TPrograma::DejarAlUsuario() {
  for (const auto& hilo : DList) {
    if (Lote.Memorias.count(hilo->GetId()) == 0) Lote.Ajenos.insert(hilo->GetId());
  }
}

bool TPrograma::LoteActivo() const { return Lote.Activo; }

TCuentasLote TPrograma::CuentasLote() const { return Lote.Cuentas; }

std::vector<TSucesoLote> TPrograma::TomarSucesosLote() { return std::exchange(Lote.Sucesos, {}); }

bool TPrograma::Expulsada(const TDHilo& hilo) const {
  const auto memoria = Lote.Memorias.find(hilo.GetId());
  return memoria != Lote.Memorias.end() && memoria->second.Expulsada;
}

bool TPrograma::SaleDelLote(const TDHilo& hilo) const {
  const auto memoria = Lote.Memorias.find(hilo.GetId());
  return memoria != Lote.Memorias.end() &&
         (memoria->second.Expulsada || memoria->second.Expulsion != nullptr);
}

void TPrograma::SeguirLote() {
  // The sticks that left the list were counted when they ended or were pulled.
  std::erase_if(Lote.Memorias, [this](const auto& par) {
    return std::find(DList.begin(), DList.end(), par.second.Hilo) == DList.end();
  });
  // Local days since the program's epoch: the counts start again at midnight.
  const auto dia = static_cast<std::int64_t>(std::floor(Entorno->Env->Now()));
  if (dia != Lote.Dia) {
    Lote.Dia = dia;
    Lote.Cuentas = {};
  }
  if (Lote.Activo && OCopia && !Lote.Maestro.empty() && !Ocupado && !Actualizando) DarLote();
  for (auto& [id, memoria] : Lote.Memorias) {
    if (memoria.Resultado == TResultado::EnCurso) {
      AcabarEnLote(memoria);
    } else if (memoria.Expulsion) {
      VigilarExpulsion(memoria);
    }
  }
  Lote.Cuentas.EnCurso = static_cast<int>(
      std::count_if(Lote.Memorias.begin(), Lote.Memorias.end(),
                    [](const auto& par) { return par.second.Resultado == TResultado::EnCurso; }));
  const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                        Lote.PrimeroDelDia).count();
  Lote.Cuentas.PorHora = segundos >= 60 ? Lote.Cuentas.Verificados * 3600.0 / segundos : 0;
  PublicarLote();
}

void TPrograma::PublicarLote() {
  TVistaLote vista{Lote.Activo, Lote.Cuentas, {}};
  for (const auto& [id, memoria] : Lote.Memorias) {
    if (memoria.Expulsada) vista.Expulsadas.insert(id);
  }
  std::lock_guard<std::mutex> lock(MutexVistaLote);
  VistaLotePublicada = std::move(vista);
}

TVistaLote TPrograma::VistaLote() const {
  std::lock_guard<std::mutex> lock(MutexVistaLote);
  return VistaLotePublicada;
}

bool TPrograma::ParaLote(const THRec& rec) const {
  const std::shared_ptr<platform::Drives> unidades = Entorno->Env->CurrentDrives();
  const std::uint32_t tipo = unidades->GetDriveType(rec.Montaje);
  return (tipo == platform::DRIVE_REMOVABLE || (Lote.Fijos && tipo == platform::DRIVE_FIXED)) &&
         !unidades->IsSystemDisk(rec.Montaje);
}

TMotivo TPrograma::FueraDeMargen(std::int64_t talla) const {
  if (MargenCapacidad <= 0 || Lote.TallaReferencia == 0) return {};
  if (talla <= 0) return TMotivo(u"no se pudo leer su capacidad");
  const std::int64_t margen = Lote.TallaReferencia / 100 * MargenCapacidad;
  if (talla >= Lote.TallaReferencia - margen && talla <= Lote.TallaReferencia + margen) return {};
  return TMotivo(u"su capacidad (%1) se aparta más de un %2 % de la de la primera memoria del "
                 u"lote (%3)",
                 {TallaStr(talla), EnteroStr(MargenCapacidad), TallaStr(Lote.TallaReferencia)});
}

void TPrograma::DarLote() {
  const std::shared_ptr<platform::Drives> unidades = Entorno->Env->CurrentDrives();
  const TUnidades lista = DList;
  for (const auto& hilo : lista) {
    const TIdDestino id = hilo->GetId();
    if (hilo == OCopia || Lote.Ajenos.count(id) != 0 || Lote.Memorias.count(id) != 0) continue;
    const THRec rec = hilo->GetAppRec();
    // A drive whose probe has not answered gets the set when it has.
    if (rec.ID == 0) continue;
    if (!ParaLote(rec)) {
      Lote.Ajenos.insert(id);
      continue;
    }
    std::int64_t libre = 0;
    std::int64_t talla = 0;
    if (!unidades->GetDiskFreeSpaceEx(rec.Montaje, &libre, &talla)) talla = 0;
    if (const TMotivo motivo = FueraDeMargen(talla); !motivo.Vacio()) {
      RechazarEnLote(id, rec, motivo);
      continue;
    }
    // Nobody is there to be asked: a stick that cannot hold the whole set gets none of it.
    std::set<TIdDestino> sin_espacio;
    auto conservar = std::exchange(ConservarSinEspacio, [&](const std::vector<TSinEspacio>& f) {
      for (const TSinEspacio& falta : f) sin_espacio.insert(falta.Hilo->GetId());
      return false;
    });
    TResultadoCopia resultado;
    TMotivo motivo(u"no se pudo dar el lote");
    try {
      resultado = Copiar(Lote.Maestro, {hilo}, TModoCopia::Agregar, nullptr);
      if (!resultado.Origen) motivo = TMotivo(u"los archivos del lote ya no están en el origen");
    } catch (...) {
      // The stick is refused with the first reason: the set could not be given.
    }
    ConservarSinEspacio = std::move(conservar);
    const bool aceptado = sin_espacio.count(id) == 0 &&
                          std::find(resultado.Aceptados.begin(), resultado.Aceptados.end(),
                                    hilo) != resultado.Aceptados.end();
    if (!aceptado) {
      for (const TRechazo& rechazo : resultado.Rechazados) motivo = rechazo.Motivo;
      if (sin_espacio.count(id) != 0)
        motivo = TMotivo(u"no cabe todo el lote: no se escribe nada en ella");
      RechazarEnLote(id, rec, motivo);
      continue;
    }
    if (Lote.TallaReferencia == 0) Lote.TallaReferencia = talla;
    if (Lote.Memorias.empty() && Lote.Cuentas.Verificados == 0)
      Lote.PrimeroDelDia = std::chrono::steady_clock::now();
    Lote.Memorias.try_emplace(id, hilo, rec.Montaje, *OCopia);
    Lote.Sucesos.push_back({TSucesoLote::TTipo::Dado, rec, TResultado::EnCurso, {}});
  }
}

void TPrograma::RechazarEnLote(TIdDestino id, const THRec& rec, const TMotivo& motivo) {
  Lote.Ajenos.insert(id);
  ++Lote.Cuentas.Fallidos;
  Lote.Sucesos.push_back({TSucesoLote::TTipo::Rechazado, rec, TResultado::Fallido, motivo});
  Aviso = TrFormato(u"Lote no dado a %1: %2", {UnidadEnAviso(rec), motivo.Mostrado()});
}

void TPrograma::AcabarEnLote(TLote::TMemoria& memoria) {
  TInstantanea foto = memoria.Hilo->GetInstantanea();
  if (foto.Estado == TEstado::Quitado) {
    memoria.Resultado = TResultado::Quitado;
  } else if (foto.LEC != 0 || foto.Estado == TEstado::Fallido) {
    memoria.Resultado = TResultado::Fallido;
  } else if (memoria.Comprobacion) {
    if (!memoria.Comprobacion->Acabado(memoria.Hilo.get())) return;
    foto = memoria.Hilo->GetInstantanea();
    memoria.Resultado = foto.Comprobacion.Verificado ? TResultado::Verificado : TResultado::Fallido;
  } else if (memoria.Fin.Acabado(*OCopia, *memoria.Hilo, &foto)) {
    memoria.Resultado = ResultadoDe(foto, !Omisiones(*memoria.Hilo).empty());
    if (memoria.Resultado == TResultado::Terminado && Entorno->Verificar && Comprobar(memoria)) {
      memoria.Resultado = TResultado::EnCurso;
      return;
    }
  } else {
    return;
  }
  const THRec rec = memoria.Hilo->GetAppRec();
  switch (memoria.Resultado) {
    case TResultado::Verificado:
      ++Lote.Cuentas.Verificados;
      break;
    case TResultado::Terminado:
    case TResultado::ConOmisiones:
      ++Lote.Cuentas.Terminados;
      break;
    default:
      ++Lote.Cuentas.Fallidos;
  }
  Lote.Sucesos.push_back({TSucesoLote::TTipo::Acabado, rec, memoria.Resultado,
                          foto.LEC != 0 ? TMotivo(u"(%1)", {ValorError(foto.LEC)}) : TMotivo()});
  // Only a copy read back and matched leaves: any other end is for the user to look at.
  if (memoria.Resultado != TResultado::Verificado) return;
  memoria.Expulsion = std::make_unique<TExpulsion>(memoria.Montaje);
  memoria.LimiteExpulsion = std::chrono::steady_clock::now() + kLimiteExpulsion;
}

bool TPrograma::Comprobar(TLote::TMemoria& memoria) {
  memoria.Comprobacion = std::make_unique<TFinComprobaciones>(Entorno->Eventos);
  if (!Verificar({memoria.Hilo}).Empezados.empty()) return true;
  // No usable manifest: it ends done, and stays.
  memoria.Comprobacion.reset();
  return false;
}

void TPrograma::VigilarExpulsion(TLote::TMemoria& memoria) {
  std::uint32_t error = 0;
  TFinExpulsion fin;
  if (memoria.Expulsion->Terminada(&error)) {
    fin = memoria.Expulsion->Fin();
  } else {
    if (std::chrono::steady_clock::now() < memoria.LimiteExpulsion) return;
    fin.Error = platform::WAIT_TIMEOUT;
  }
  memoria.Expulsion.reset();
  const THRec rec = memoria.Hilo->GetAppRec();
  // How it went, in words: powered off or only unmounted, or why it is still mounted.
  const TMotivo motivo = MotivoExpulsion(fin);
  if (fin.Error == 0) {
    memoria.Expulsada = true;
    Lote.Sucesos.push_back({TSucesoLote::TTipo::Expulsado, rec, memoria.Resultado, motivo});
    return;
  }
  Lote.Sucesos.push_back({TSucesoLote::TTipo::NoExpulsado, rec, memoria.Resultado, motivo});
  Aviso = UnidadEnAviso(rec) + u": " + motivo.Mostrado();
}
