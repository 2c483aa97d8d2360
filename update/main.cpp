/*
 * Entry point that hands the command line to update_main and exits with its result.
 */
#include "update/cli.h"

int main(int argc, char **argv) { return update_main(argc, argv); }
