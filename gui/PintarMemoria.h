// The memory bar: how much of the machine's memory is in use, in the source's colour while more
// is free than the settings keep free and in the error colour otherwise, and below it, while a
// long command runs, that command's progress in the destination's colour.
#pragma once

#include "gui/EstadoVentana.h"
#include "platform/canvas.h"

class TPrograma;

// H is the bar's height, W its width.
void PBMemoriaPaint(const TPrograma& programa, const TEstadoVentana& ventana,
                    platform::Canvas& canvas, int W, int H);
