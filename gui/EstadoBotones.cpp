#include "gui/EstadoBotones.h"

#include "app/Idioma.h"

std::array<TBoton, kNumBotones> EstadoBotones(const TPrograma& P,
                                              const TEstadoVentana& ventana) {
  std::array<TBoton, kNumBotones> botones;
  botones[ToolButtonContinuarDetener] =
      P.Pausado ? TBoton{1, Tr(u"Continuar operaciones."), P.TrabajoDado}
                : TBoton{0, Tr(u"Detener operaciones."), P.TrabajoDado};
  botones[ToolButtonAbrirGuardar] = P.OCopia ? TBoton{3, Tr(u"Guardar"), true}
                                             : TBoton{2, Tr(u"Abrir."), true};
  botones[ToolButtonPriorizar] = {4, Tr(u"Priorizar el dispositivo seleccionado."),
                                  P.TrabajoDado};
  botones[ToolButtonCancelar] = {5, Tr(u"Cancelar operaciones en dispositivos seleccionados."),
                                 !P.DList.empty()};
  botones[ToolButtonActualizar] = {6, Tr(u"Actualizar estado de los dispositivos conectados."),
                                   !P.Actualizando};
  botones[ToolButtonSumarRestar] = P.ModoArrastre == TModoCopia::Eliminar
                                       ? TBoton{8, Tr(u"Al arrastar eliminar."), true}
                                       : TBoton{7, Tr(u"Al arrastrar agregar."), true};
  botones[ToolButtonListar] = {9, Tr(u"Crear listado."), true};
  botones[ToolButtonVerificar] = {
      12, Tr(u"Verificar los dispositivos seleccionados con su manifiesto."), true};
  botones[ToolButtonAjusteProgreso] = ventana.PanelConfigurarVisible
                                          ? TBoton{11, Tr(u"Progreso."), true}
                                          : TBoton{10, Tr(u"Ajustes."), true};
  botones[ToolButtonLote] =
      P.LoteActivo()
          ? TBoton{14, Tr(u"Modo por lotes activo: pulse para desactivarlo."), true}
          : TBoton{13,
                   Tr(u"Modo por lotes: cada memoria que se conecte recibe lo último "
                      u"arrastrado y, verificada, se expulsa."),
                   true};
  if (P.Ocupado) {
    for (TBoton& boton : botones) boton.Enabled = false;
  }
  return botones;
}
