// The console server: the server run from a terminal, a service manager or a
// test, linked without any window toolkit so that it carries none.

#include "server/server_program.h"

int main(int argc, char** argv) { return hexmarch::run_server_program(argc, argv, {}); }
