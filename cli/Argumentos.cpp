#include "cli/Argumentos.h"

#include "app/Ajustes.h"
#include "app/Idioma.h"

#include <string>
#include <string_view>

namespace {

bool Fallar(std::string* error, std::string texto) {
  *error = std::move(texto);
  return false;
}

bool LeerComando(std::string_view palabra, TComando* comando) {
  if (palabra == "drives") {
    *comando = TComando::Unidades;
  } else if (palabra == "copy") {
    *comando = TComando::Copiar;
  } else if (palabra == "list") {
    *comando = TComando::Listar;
  } else if (palabra == "open") {
    *comando = TComando::Abrir;
  } else if (palabra == "verify") {
    *comando = TComando::Verificar;
  } else if (palabra == "batch") {
    *comando = TComando::Lote;
  } else if (palabra == "settings") {
    *comando = TComando::Ajustes;
  } else if (palabra == "help") {
    *comando = TComando::Ayuda;
  } else {
    return false;
  }
  return true;
}

const char* NombreComando(TComando comando) {
  switch (comando) {
    case TComando::Unidades:
      return "drives";
    case TComando::Copiar:
      return "copy";
    case TComando::Listar:
      return "list";
    case TComando::Abrir:
      return "open";
    case TComando::Verificar:
      return "verify";
    case TComando::Lote:
      return "batch";
    case TComando::Ajustes:
      return "settings";
    case TComando::Ayuda:
      break;
  }
  return "help";
}

// "--serve" (the settings' port, 0) or "--serve=PORT" with PORT from 1 to 65535.
bool LeerPuerto(const std::string& palabra, std::size_t igual,
                std::optional<std::uint16_t>* puerto) {
  if (igual == std::string::npos) {
    *puerto = 0;
    return true;
  }
  const std::string valor = palabra.substr(igual + 1);
  if (valor.empty() || valor.size() > 5 ||
      valor.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int numero = std::stoi(valor);
  if (numero < 1 || numero > 65535) return false;
  *puerto = static_cast<std::uint16_t>(numero);
  return true;
}

// Which options each command takes.
bool Admite(TComando comando, std::string_view opcion) {
  if (opcion == "--json") return comando != TComando::Ayuda;
  if (opcion == "--to") {
    return comando == TComando::Copiar || comando == TComando::Listar ||
           comando == TComando::Verificar;
  }
  if (opcion == "--serve") {
    return comando != TComando::Ayuda && comando != TComando::Unidades &&
           comando != TComando::Ajustes;
  }
  if (opcion == "--eject" || opcion == "--verify" || opcion == "--no-verify" ||
      opcion == "--allow-partial") {
    return comando == TComando::Copiar || comando == TComando::Abrir;
  }
  if (opcion == "--fixed") return comando == TComando::Lote;
  return false;
}

}  // namespace

bool LeerArgumentos(const std::vector<std::string>& palabras, TArgumentos* argumentos,
                    std::string* error) {
  *argumentos = TArgumentos();
  if (palabras.empty()) return Fallar(error, Tr("falta la orden"));
  const std::string_view primera = palabras[0];
  if (primera == "--help" || primera == "-h") return true;
  if (!LeerComando(primera, &argumentos->Comando)) {
    return Fallar(error, Tr("orden desconocida: ") + std::string(primera));
  }
  const TComando comando = argumentos->Comando;
  const std::string nombre = NombreComando(comando);
  bool solo_operandos = false;
  for (std::size_t i = 1; i < palabras.size(); ++i) {
    const std::string& palabra = palabras[i];
    if (solo_operandos || palabra.empty() || palabra[0] != '-' || palabra == "-") {
      argumentos->Operandos.push_back(palabra);
      continue;
    }
    if (palabra == "--") {
      solo_operandos = true;
      continue;
    }
    if (palabra == "--help" || palabra == "-h") {
      argumentos->Comando = TComando::Ayuda;
      return true;
    }
    // "--to SPEC" or "--to=SPEC".
    const std::size_t igual = palabra.find('=');
    const std::string opcion = palabra.substr(0, igual);
    if (!Admite(comando, opcion)) {
      return Fallar(error, TrFormato("%1 no admite la opción %2", {nombre, opcion}));
    }
    if (opcion == "--to") {
      std::string valor;
      if (igual != std::string::npos) {
        valor = palabra.substr(igual + 1);
      } else if (i + 1 < palabras.size()) {
        valor = palabras[++i];
      } else {
        return Fallar(error, Tr("a --to le falta el destino"));
      }
      if (valor.empty()) return Fallar(error, Tr("--to con un destino vacío"));
      argumentos->Destinos.push_back(valor);
      continue;
    }
    if (opcion == "--serve") {
      if (!LeerPuerto(palabra, igual, &argumentos->Servir)) {
        return Fallar(error, Tr("--serve=PUERTO necesita un número de 1 a 65535"));
      }
      continue;
    }
    if (igual != std::string::npos) return Fallar(error, opcion + Tr(" no lleva valor"));
    if (opcion == "--json") {
      argumentos->Json = true;
    } else if (opcion == "--eject") {
      argumentos->Expulsar = true;
    } else if (opcion == "--fixed") {
      argumentos->Fijos = true;
    } else if (opcion == "--allow-partial") {
      argumentos->Parcial = true;
    } else if (opcion == "--verify" || opcion == "--no-verify") {
      if (argumentos->Verificar.has_value() && *argumentos->Verificar != (opcion == "--verify")) {
        return Fallar(error, Tr("--verify y --no-verify juntos"));
      }
      argumentos->Verificar = opcion == "--verify";
    }
  }

  const std::size_t operandos = argumentos->Operandos.size();
  switch (comando) {
    case TComando::Ayuda:
      if (operandos != 0) return Fallar(error, Tr("help no lleva argumentos"));
      break;
    case TComando::Unidades:
      if (operandos != 0) return Fallar(error, Tr("drives no lleva argumentos"));
      break;
    case TComando::Copiar:
      if (operandos == 0) return Fallar(error, Tr("copy necesita al menos una RUTA que copiar"));
      break;
    case TComando::Listar:
      if (operandos != 0) return Fallar(error, Tr("list no lleva argumentos, solo --to DESTINO"));
      if (argumentos->Destinos.empty()) return Fallar(error, Tr("list necesita --to DESTINO"));
      break;
    case TComando::Abrir:
      if (operandos != 1) return Fallar(error, Tr("open necesita un ARCHIVO.orsc, uno solo"));
      break;
    case TComando::Verificar:
      if (operandos != 0) return Fallar(error, Tr("verify no lleva argumentos, solo --to DESTINO"));
      break;
    case TComando::Lote:
      if (operandos == 0) return Fallar(error, Tr("batch necesita al menos una RUTA que copiar"));
      break;
    case TComando::Ajustes:
      for (const std::string& operando : argumentos->Operandos) {
        const std::size_t igual = operando.find('=');
        const std::optional<TAjuste> ajuste =
            igual == std::string::npos ? std::nullopt : AjusteLlamado(operando.substr(0, igual));
        if (!ajuste) return Fallar(error, Tr("ajuste desconocido: ") + operando);
        argumentos->Ajustes.emplace_back(*ajuste, operando.substr(igual + 1));
      }
      break;
  }
  return true;
}

std::string Uso() {
  return Tr(
      "Uso: orsanta-cli ORDEN [OPCIONES] [ARGUMENTOS]\n"
      "\n"
      "  drives [--json]\n"
      "      Los volúmenes que el programa lista: unidad, etiqueta, serie, tipo, tamaño,\n"
      "      espacio libre, sector y punto de montaje.\n"
      "  copy [--to DESTINO]... [--verify|--no-verify] [--eject] [--allow-partial]\n"
      "       [--serve[=PUERTO]] [--json] RUTA...\n"
      "      Copia las RUTAS (archivos o carpetas de un mismo volumen, como al arrastrarlas)\n"
      "      a los destinos, con las reglas del arrastre: listados, y lo que un destino ya\n"
      "      tiene con la misma talla y el mismo minuto no se copia. Sin --to, a\n"
      "      \"removable\".\n"
      "  list --to DESTINO... [--serve[=PUERTO]] [--json]\n"
      "      Crea el listado de cada destino.\n"
      "  open [--verify|--no-verify] [--eject] [--allow-partial] [--serve[=PUERTO]] [--json]\n"
      "       ARCHIVO.orsc\n"
      "      Copia según una lista de copia guardada.\n"
      "  verify [--to DESTINO]... [--serve[=PUERTO]] [--json]\n"
      "      Lee de nuevo cada archivo que el manifiesto (orsanta.xxh128) de cada destino\n"
      "      lista y lo compara, sin copiar nada: nombra los que faltan o difieren. Sin\n"
      "      --to, a \"removable\".\n"
      "  batch [--fixed] [--serve[=PUERTO]] [--json] RUTA...\n"
      "      Modo por lotes, hasta Ctrl-C: cada memoria extraíble que se conecte recibe las\n"
      "      RUTAS, se lee de nuevo y, verificada, se expulsa (udisks2, o se desmonta).\n"
      "      Con --fixed, también los discos fijos que se monten (nunca los del sistema).\n"
      "  settings [--json] [AJUSTE=VALOR]...\n"
      "      Los ajustes, como los guarda la ventana. Con AJUSTE=VALOR los cambia (Si o No,\n"
      "      o un número entero, ajustado a su intervalo) y los guarda; si uno no vale, no\n"
      "      cambia ninguno. AJUSTE: free-memory-gib, answer-timeout-s, keep-source-path,\n"
      "      web-port, web-server, verify, manifest, look-alike-names, batch-mode,\n"
      "      capacity-margin-percent.\n"
      "\n"
      "DESTINO: la etiqueta de un volumen (todos los que la tengan), su número de serie\n"
      "(8 dígitos hexadecimales), su punto de montaje, o \"removable\": todos los volúmenes\n"
      "extraíbles salvo el de origen y el del sistema.\n"
      "\n"
      "  --eject      vacía, desmonta y apaga cada destino en cuanto termina\n"
      "  --verify     lee de nuevo cada copia y la compara (como dicen los ajustes, si no)\n"
      "  --no-verify  no la lee de nuevo\n"
      "  --allow-partial  un destino sin espacio para todo recibe lo que quepa (sin esta\n"
      "               opción no recibe nada y cuenta como fallido)\n"
      "  --serve[=PUERTO]  sirve la página de estado y /status.json mientras la orden\n"
      "               trabaja, en el PUERTO o en el de los ajustes\n"
      "  --json       un objeto JSON por línea y por suceso\n"
      "\n"
      "Estado de salida: 0 todos los destinos terminados (o verificados); 1 alguno\n"
      "fallido, quitado o que no coincide;\n"
      "2 uso o datos incorrectos, sin haber escrito nada; 130 Ctrl-C; 143 SIGTERM.\n");
}
