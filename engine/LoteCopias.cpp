#include "engine/LoteCopias.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "engine/OperacionesDestino.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

// Whether the three operations are the whole copy of one small file made anew: its create, its
// one write of every byte, and its close.
bool CopiaPequena(const TEspera& crear, const TEspera& escribir, const TEspera& cerrar) {
  return typeid(crear) == typeid(TCrearArchivo) && crear.FTalla > 0 && crear.FTalla < kBloque &&
         typeid(escribir) == typeid(TEscribirArchivo) && escribir.DNombre == crear.DNombre &&
         escribir.FPos == 0 && escribir.BytesEsperados() == crear.FTalla &&
         typeid(cerrar) == typeid(TCerrarArchivoCreado) && cerrar.DNombre == crear.DNombre;
}

}  // namespace

std::int64_t FormarLote(std::deque<std::unique_ptr<TEspera>>& cola,
                        std::unique_ptr<TEspera>& siguiente) {
  if (cola.size() < 2 || !CopiaPequena(*siguiente, *cola[0], *cola[1])) return 0;
  auto lote = std::make_shared<TLoteCopias>();
  const std::u16string carpeta = CarpetaDe(siguiente->DNombre);
  std::int64_t tomado = 0;
  const auto tomar = [&](std::unique_ptr<TEspera> crear) {
    TLoteCopias::TArchivo archivo{std::move(crear), std::move(cola[0]), std::move(cola[1])};
    cola.erase(cola.begin(), cola.begin() + 2);
    tomado += archivo.Escribir->Cache + archivo.Cerrar->Cache;
    lote->Archivos.push_back(std::move(archivo));
  };
  // A name met twice (a job queued again) waits for the next lot: the second copy's temporary
  // name is the first's.
  const auto en_lote = [&](const std::u16string& DNombre) {
    return std::any_of(lote->Archivos.begin(), lote->Archivos.end(),
                       [&](const TLoteCopias::TArchivo& a) { return a.Crear->DNombre == DNombre; });
  };
  std::int64_t bytes = cola[0]->BufBytes;
  tomar(std::move(siguiente));
  while (lote->Archivos.size() < kArchivosPorLote && cola.size() >= 3 &&
         CopiaPequena(*cola[0], *cola[1], *cola[2]) && CarpetaDe(cola[0]->DNombre) == carpeta &&
         !en_lote(cola[0]->DNombre) && bytes + cola[1]->BufBytes <= kBytesPorLote) {
    bytes += cola[1]->BufBytes;
    std::unique_ptr<TEspera> crear = std::move(cola.front());
    cola.pop_front();
    tomado += crear->Cache;
    tomar(std::move(crear));
  }
  auto escribir = std::make_unique<TEscribirLote>();
  auto cerrar = std::make_unique<TCerrarLoteCopias>();
  for (const TLoteCopias::TArchivo& archivo : lote->Archivos) {
    escribir->BufBytes += archivo.Escribir->BufBytes;
  }
  Mostrar(*escribir, *lote->Archivos.front().Cerrar);
  Mostrar(*cerrar, *lote->Archivos.front().Cerrar);
  escribir->Lote = lote;
  cerrar->Lote = std::move(lote);
  siguiente = std::move(escribir);
  cola.push_front(std::move(cerrar));
  return tomado;
}

void TEscribirLote::ExeIO(TContextoIO& C) {
  std::vector<platform::FilePart> escrituras;
  escrituras.reserve(Lote->Archivos.size());
  for (TLoteCopias::TArchivo& archivo : Lote->Archivos) {
    if (!AbrirCopia(C, *archivo.Crear)) {
      Mostrar(*this, *archivo.Cerrar);
      return Fallar(C);
    }
    C.Sesion.Lote.push_back({std::exchange(C.IOFile, platform::kInvalidHandle),
                             std::exchange(C.Sesion.Temporal, std::u16string())});
    TEspera& escritura = *archivo.Escribir;
    escritura.ORec.Internal = platform::ERROR_IO_PENDING;
    escrituras.push_back({C.Sesion.Lote.back().Archivo, escritura.Buf,
                          static_cast<std::uint32_t>(escritura.BytesEsperados()),
                          &escritura.ORec});
  }
  if (!C.Env.WriteFiles(escrituras, &ORec)) return Fallar(C);
  Escritas = true;
}

void TEscribirLote::NombrarFallo() {
  if (!Escritas) return;
  // Writes record their ends in order: the first whose record is still as it was handed over
  // is the one under way when the wait ran out.
  for (const TLoteCopias::TArchivo& archivo : Lote->Archivos) {
    if (archivo.Escribir->ORec.Internal == platform::ERROR_IO_PENDING) {
      return Mostrar(*this, *archivo.Cerrar);
    }
  }
}

void TCerrarLoteCopias::ExeIO(TContextoIO& C) {
  for (TLoteCopias::TArchivo& archivo : Lote->Archivos) {
    Mostrar(*this, *archivo.Cerrar);
    if (!archivo.Escribir->TransferenciaCompleta()) return Fallar(C);
    // The copy leaves the lot: until it has its name it is the session's copy under way.
    TCopiaAbierta copia = std::move(C.Sesion.Lote.front());
    C.Sesion.Lote.erase(C.Sesion.Lote.begin());
    C.IOFile = copia.Archivo;
    C.Sesion.Temporal = std::move(copia.Temporal);
    if (!TerminarCopia(C, *archivo.Cerrar)) return Fallar(C);
  }
  C.CP.Post(0, 0, nullptr);
}

void TCerrarLoteCopias::RegistrosCerrados(
    const std::function<void(const TEspera&)>& cerrado) const {
  for (const TLoteCopias::TArchivo& archivo : Lote->Archivos) cerrado(*archivo.Cerrar);
}
