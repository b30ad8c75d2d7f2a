/*
 * Hands the command line to startup and returns its result.
 */
#include "host/startup.h"

int main(int argc, char** argv)
{
    return zub::startup(argc, argv);
}
