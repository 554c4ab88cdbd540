#include "gui/PintarMemoria.h"

#include "app/Idioma.h"
#include "app/TPrograma.h"
#include "app/TallaStr.h"
#include "gui/PintarDispositivo.h"
#include "platform/memory.h"

void PBMemoriaPaint(const TPrograma& programa, const TEstadoVentana& ventana,
                    platform::Canvas& canvas, int W, int H) {
  try {
    platform::MemoryStatus memoria;
    programa.Entorno->Env->GlobalMemoryStatus(&memoria);
    const std::int32_t L = static_cast<std::int32_t>(memoria.MemoryLoad);
    const std::uint64_t A = memoria.AvailPhys;
    const int x = W * L / 100;
    const TColores& colores = programa.Colores;
    const platform::Color color =
        static_cast<std::uint64_t>(programa.Entorno->MemoriaLibre.load()) < A
            ? colores.ColorOrigen.load()
            : colores.ColorError.load();
    const std::u16string texto = Tr(u" Memoria ocupada ") + EnteroStr(L) + Tr(u"%, Libre ") +
                                 TallaStr(static_cast<std::int64_t>(A));
    // Each text keeps its contrast over the bar and beside it.
    const platform::Color letra = canvas.FontColor();
    canvas.SetBrushColor(color);
    if (programa.ProgresoTexto.empty()) {
      canvas.FillRect({0, 0, x, H});
      canvas.SetBrushClear();
      TextoSobreBarra(canvas, 0, H / 2 - canvas.TextHeight(u"Wg") / 2, texto, {0, 0, W, H}, x,
                      color, ventana.ColorVentana, letra);
    } else {
      canvas.FillRect({0, 0, x, H / 2});
      canvas.SetBrushColor(colores.ColorDestino.load());
      canvas.FillRect({0, H / 2, programa.ProgresoValor, H});
      canvas.SetBrushClear();
      TextoSobreBarra(canvas, 0, 0, texto, {0, 0, W, H / 2}, x, color, ventana.ColorVentana,
                      letra);
      TextoSobreBarra(canvas, 0, H / 2, programa.ProgresoTexto, {0, H / 2, W, H},
                      programa.ProgresoValor, colores.ColorDestino.load(), ventana.ColorVentana,
                      letra);
    }
  } catch (...) {
    // A bar left half drawn is drawn again at the next tick.
  }
}
