#include "app/CuentasLote.h"

#include <cmath>

#include "app/TallaStr.h"

bool MostrarCuentasLote(bool activo, const TCuentasLote& c) {
  return activo || c.Verificados + c.Terminados + c.Fallidos > 0;
}

std::u16string TextoCuentasLote(const TCuentasLote& c) {
  std::u16string texto = u"Lote de hoy: " + EnteroStr(c.Verificados) + u" verificadas, " +
                         EnteroStr(c.Fallidos) + u" fallidas, " + EnteroStr(c.EnCurso) +
                         u" en curso";
  if (c.Terminados > 0) texto += u", " + EnteroStr(c.Terminados) + u" sin verificar";
  if (c.PorHora > 0) texto += u", " + EnteroStr(std::llround(c.PorHora)) + u" por hora";
  return texto + u".";
}

void CamposCuentasLote(TObjetoJson& objeto, const TCuentasLote& c) {
  objeto.Entero("verified", c.Verificados)
      .Entero("done", c.Terminados)
      .Entero("failed", c.Fallidos)
      .Entero("in_progress", c.EnCurso)
      .Entero("per_hour", std::llround(c.PorHora));
}
