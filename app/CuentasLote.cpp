/*
 * Turns one set of batch counts into a translated sentence and into JSON members, both with the
 * hourly rate rounded to a whole number.
 */
#include "app/CuentasLote.h"

#include <cmath>

#include "app/Idioma.h"
#include "app/TallaStr.h"

bool MostrarCuentasLote(bool activo, const TCuentasLote& c) {
  // EnCurso is not in the sum, so with the mode off, sticks still under way do not bring the
  // counts up.
  return activo || c.Verificados + c.Terminados + c.Fallidos > 0;
}

std::u16string TextoCuentasLote(const TCuentasLote& c) {
  std::u16string texto =
      TrFormato(u"Lote de hoy: %1 verificadas, %2 fallidas, %3 en curso",
                {EnteroStr(c.Verificados), EnteroStr(c.Fallidos), EnteroStr(c.EnCurso)});
  if (c.Terminados > 0) texto += TrFormato(u", %1 sin verificar", {EnteroStr(c.Terminados)});
  // Tested before rounding: 0.4 still adds the clause, which then reads 0.
  if (c.PorHora > 0)
    texto += TrFormato(u", %1 por hora", {EnteroStr(std::llround(c.PorHora))});
  return texto + u".";
}

std::u16string TituloFinRonda() { return Tr(u"Todas las memorias han terminado"); }

void CamposCuentasLote(TObjetoJson& objeto, const TCuentasLote& c) {
  objeto.Entero("verified", c.Verificados)
      .Entero("done", c.Terminados)
      .Entero("failed", c.Fallidos)
      .Entero("in_progress", c.EnCurso)
      .Entero("per_hour", std::llround(c.PorHora));
}
