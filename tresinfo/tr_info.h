// The console query tool: prints data of the keys of one key file.
#pragma once

#include <string>
#include <vector>

class TConsole;
class TSecretList;
class TSecureText;

// Exit codes: the action ran; the file is missing, no key file, newer, cut
// short or refuses the password; the arguments are wrong.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs one query with the program's arguments (without the program name) and
// returns the exit code. Errors the tool detects itself are reported on the
// console; file errors are thrown. The master password comes from password when
// given (the program moves it out of its arguments first, and args[1] is then
// ignored), else from args[1], where "-" reads it from standard input.
int RunInfo(const std::vector<std::string>& args, TConsole& console);
// The same with the collection to load into given: the program hands over one
// it never frees, so that ending the process costs nothing (the collection holds
// nothing in the clear).
int RunInfo(const std::vector<std::string>& args, TConsole& console, TSecretList& keys,
            const TSecureText* password = nullptr);
