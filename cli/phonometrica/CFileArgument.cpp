/*
 * Pops a leading non-option argument as the file, shifting argc and argv.
 */
#include "cli/phonometrica/CFileArgument.h"

const char* CFileArgument::Take(int& argc, char**& argv)
{
    if (argc < 1 || argv[0][0] == '-')
        return nullptr;
    const char* file = argv[0];
    --argc;
    ++argv;
    return file;
}
