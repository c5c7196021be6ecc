/*
 * Passes the command line to App::Main and returns its result as exit code.
 */
#include "app/App.h"

int main(int argc, char** argv) { return soar::App::Main(argc, argv); }
