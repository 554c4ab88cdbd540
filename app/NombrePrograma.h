// Who writes what the program writes: its name, its version and the machine it runs on.
#pragma once

#include <string>

// The program's name: caption, settings and listing file names, status page title.
std::u16string NombrePrograma();
// The version of this build, as its package carries it ("0.1.0").
std::u16string VersionPrograma();
// The machine's host name; empty when the system does not give one.
std::u16string NombreEquipo();
