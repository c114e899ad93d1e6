// The console query tool: prints data of the keys of one key file.
#pragma once

#include <string>
#include <vector>

class TConsole;
class TSecretList;

// Runs one query with the program's arguments (without the program name) and
// returns the exit code. Errors the tool detects itself are reported on the
// console and end with 0; file errors are thrown.
int RunInfo(const std::vector<std::string>& args, TConsole& console);
// The same with the collection to load into given: the program hands over one
// it never frees, so that ending the process costs nothing (the collection holds
// nothing in the clear).
int RunInfo(const std::vector<std::string>& args, TConsole& console, TSecretList& keys);
