// The machine-readable status, GET /status.json: the program, its version and every drive of
// the device list with where it stands, built from the workers' snapshots on the HTTP server's
// threads. It only reads.
#pragma once

#include <string>

#include "app/TPrograma.h"

// One JSON object (UTF-8): "program", "version" (the date it stands for, "2016-08-06"), "time"
// (now, ISO 8601 with the offset), "drives", in the order of P.DList, each with "letter",
// "label", "serial", "mount", "role", the members of CamposProgreso (app/UnidadJson.h) and
// "ejected" (batch mode ejected it: it may be pulled), and "batch": "active" and the day's
// counts (app/CuentasLote.h).
std::string EstadoDispositivosJson(TPrograma& P);
