#pragma once
// Resource ids shared by kelvane.rc and the program.

// The game's icon (kelvane.ico): the first icon of the executable, so Explorer shows it too.
#define IDI_KELVANE 1
