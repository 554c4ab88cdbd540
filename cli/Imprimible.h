// Text from sticks and sources (labels, file names, mount points) on a terminal: a terminal
// obeys the control characters it is sent, so a stick labelled with an escape sequence could
// recolour, retitle or rewrite the screen of whoever runs the command.
#pragma once

#include <string>

// `utf8` with every control character but the line break (C0, DEL, and C1 written as UTF-8)
// replaced by '?'.
std::string Imprimible(std::string utf8);
