// Orsanta as a user runs it from a shell: `orsanta-cli copy --json` to the farm's sticks named by
// label, with the settings a portable copy keeps beside it (the program's defaults, memory
// included, but the read-back's), each stick done when its state event says so.
#pragma once

#include <string>

#include "bench/corrida.h"
#include "bench/resultado.h"

// `programa`: the orsanta-cli to run. `verificar`: the read-back's setting for the run.
TMedicion CopiarConCli(const TCorrida& c, const std::string& programa, bool verificar);
