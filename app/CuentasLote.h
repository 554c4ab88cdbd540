// The day's counts of batch mode as every front end gives them: a line of words for the window's
// summary and the status page, and JSON members for the command line and /status.json.
#pragma once

#include <string>

#include "app/Json.h"
#include "app/TLote.h"

// Whether the counts are worth showing: the mode is on, or some stick has ended in it today.
bool MostrarCuentasLote(bool activo, const TCuentasLote& cuentas);
// "Lote de hoy: 12 verificadas, 1 fallidas, 3 en curso, 40 por hora."
std::u16string TextoCuentasLote(const TCuentasLote& cuentas);
// The title of the desktop notice given when every stick of a round has ended; its body is
// TextoCuentasLote.
std::u16string TituloFinRonda();
// "verified", "done", "failed", "in_progress" and "per_hour".
void CamposCuentasLote(TObjetoJson& objeto, const TCuentasLote& cuentas);
