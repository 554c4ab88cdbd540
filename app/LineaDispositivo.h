// The texts every front end shows of a worker, made from its snapshot: the free space or the
// shortfall, the speed and finish time or the error, the size and progress of the file under
// way, and the line that heads a worker's item in the device list and its status page line.
#pragma once

#include <cstdint>
#include <string>

#include "engine/TDHilo.h"

// " Libre " or " Faltan " and a size; empty before the worker has counted any work.
std::u16string TextoCapacidad(const TCapacidad& capacidad);
// The error text while in error; else the speed and finish time, or empty when nothing moved.
std::u16string TextoVelocidad(const TVelocidad& velocidad);
// " 12.00 Mb" or " 12.00 Mb 50%"; empty for a folder or an empty file.
std::u16string TextoFStr(const TFStr& fstr);

// What the stick's driver does not support and the copy does without (TPasoOpcional flags), in
// one notice; empty when it supports every step.
std::u16string TextoPasosOmitidos(std::uint8_t pasos);

// Name and letter, and where the drive is mounted, so that sticks of one label are told apart:
// What a row's text starts with before the drive's name: the name the user gave its port and
// ": ", or nothing.
std::u16string PuertoDelante(const THRec& rec);
// "UNO (E) en /media/kiosk/UNO"; the system's own volume (mounted at /) says so. A stick on a
// port the user named starts with that name ("Puerto 7: UNO (E) en ..."), one on a port without
// a name ends with the port's path ("... [pci-0000:00:14.0-usb2-1.4]").
std::u16string NombreConMontaje(const THRec& rec);
// NombreConMontaje and free space; with work to do (DFin not 0), then the percentage done and
// the speed text.
std::u16string LineaDispositivo(const TInstantanea& foto);
