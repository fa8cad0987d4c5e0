// kelvane: the game. It takes no command line and reads its data files from its own directory.
#include "sdl_shell.hpp"

int main() { return kelvane::RunSdlShell(); }
