/* Resource identifiers of the program, shared by its resource script and its code. */
#pragma once

#define ORVANE_PROGRAM_ICON 1
