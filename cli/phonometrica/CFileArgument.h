#pragma once
// Commands that work on one file take it as their first argument: "info FILE.wav".

class CFileArgument {
public:
    // The file named first, or nullptr when the first argument is an option.
    // argc and argv are moved past it so that only the options remain.
    static const char* Take(int& argc, char**& argv);
};
