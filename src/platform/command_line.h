#pragma once

#include <string>
#include <vector>

namespace tressel::platform {

// The arguments the program was started with, after its own name, in UTF-8. On
// Windows they are read from the wide command line, so that any file name arrives
// whole whatever the console's code page; elsewhere they are argv as given.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes the console show UTF-8 text written to standard output and error (Windows
// sets the console's output code page; elsewhere the terminal already does).
void UseUtf8Console();

// Lets a windowed program's standard output and error reach the console it was
// started from: on Windows such a program starts without them unless they were
// redirected, and --help would print nowhere. Elsewhere they are there already.
void ReachStartingConsole();

}  // namespace tressel::platform
