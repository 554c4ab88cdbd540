#include "gui/EstadoBotones.h"

std::array<TBoton, kNumBotones> EstadoBotones(const TPrograma& P) {
  std::array<TBoton, kNumBotones> botones;
  botones[ToolButtonContinuarDetener] =
      P.Pausado ? TBoton{1, u"Continuar operaciones.", P.TrabajoDado}
                : TBoton{0, u"Detener operaciones.", P.TrabajoDado};
  botones[ToolButtonAbrirGuardar] = P.OCopia ? TBoton{3, u"Guardar", true}
                                             : TBoton{2, u"Abrir.", true};
  botones[ToolButtonPriorizar] = {4, u"Priorizar el dispositivo seleccionado.", P.TrabajoDado};
  botones[ToolButtonCancelar] = {5, u"Cancelar operaciones en dispositivos seleccionados.",
                                 !P.DList.empty()};
  botones[ToolButtonActualizar] = {6, u"Actualizar estado de los dispositivos conectados.",
                                   !P.Actualizando};
  botones[ToolButtonSumarRestar] = P.ModoArrastre == TModoCopia::Eliminar
                                       ? TBoton{8, u"Al arrastar eliminar.", true}
                                       : TBoton{7, u"Al arrastrar agregar.", true};
  botones[ToolButtonListar] = {9, u"Crear listado.", true};
  botones[ToolButtonVerificar] = {
      12, u"Verificar los dispositivos seleccionados con su manifiesto.", true};
  botones[ToolButtonAjusteProgreso] = P.PanelConfigurarVisible ? TBoton{11, u"Progreso.", true}
                                                               : TBoton{10, u"Ajustes.", true};
  botones[ToolButtonLote] =
      P.LoteActivo()
          ? TBoton{14, u"Modo por lotes activo: pulse para desactivarlo.", true}
          : TBoton{13,
                   u"Modo por lotes: cada memoria que se conecte recibe lo último arrastrado y, "
                   u"verificada, se expulsa.",
                   true};
  if (P.Ocupado) {
    for (TBoton& boton : botones) boton.Enabled = false;
  }
  return botones;
}
