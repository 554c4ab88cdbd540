#include "app/SinEspacio.h"

#include <algorithm>

#include "app/Idioma.h"
#include "app/TPrograma.h"
#include "app/TallaStr.h"
#include "app/UnidadEnAviso.h"

std::vector<TSinEspacio> SinEspacio(const std::vector<TDHilo*>& destinos,
                                    const std::vector<std::int64_t>& nuevos) {
  std::vector<TSinEspacio> faltas;
  for (std::size_t i = 0; i < destinos.size() && i < nuevos.size(); ++i) {
    if (nuevos[i] <= 0) continue;
    TDHilo& W = *destinos[i];
    const std::int64_t en_cola = std::max<std::int64_t>(0, W.GetDFin() - W.GetDPos());
    const std::int64_t faltan = en_cola + nuevos[i] - W.GetEspacio();
    if (faltan > 0) faltas.push_back({&W, faltan});
  }
  return faltas;
}

std::u16string TextoSinEspacio(const std::vector<TSinEspacio>& faltas) {
  std::u16string texto;
  for (const TSinEspacio& falta : faltas) {
    const THRec rec = falta.Hilo->GetAppRec();
    if (!texto.empty()) texto += u"; ";
    texto += NombreMostrado(rec) + u" (" + rec.Letra + Tr(u"): faltan ") + TallaStr(falta.Faltan);
  }
  return texto;
}

std::u16string PreguntaSinEspacio(const std::vector<TSinEspacio>& faltas) {
  if (faltas.size() == 1) {
    return TrFormato(u"No cabe todo lo que queda por copiar en esta memoria: %1. ¿Copiar lo que "
                     u"quepa? Si no, no se copia nada de esto a ella.",
                     {TextoSinEspacio(faltas)});
  }
  return TrFormato(u"No cabe todo lo que queda por copiar en estas memorias: %1. ¿Copiar lo que "
                   u"quepa? Si no, no se copia nada de esto a ellas.",
                   {TextoSinEspacio(faltas)});
}

std::set<TIdDestino> TPrograma::DecidirSinEspacio(const std::vector<TSinEspacio>& faltas,
                                                  std::u16string* nota) {
  std::set<TIdDestino> rechazados;
  if (faltas.empty()) return rechazados;
  const bool conservar = !ConservarSinEspacio || ConservarSinEspacio(faltas);
  if (conservar) {
    *nota = TrFormato(u"Sin espacio para todo, se copia lo que quepa en %1.",
                      {TextoSinEspacio(faltas)});
    return rechazados;
  }
  *nota = TrFormato(u"Sin espacio, no se copia nada de esto en %1.", {TextoSinEspacio(faltas)});
  for (const TSinEspacio& falta : faltas) rechazados.insert(falta.Hilo->GetId());
  return rechazados;
}
