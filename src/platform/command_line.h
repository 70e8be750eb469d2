// The command lines of the programs, read as programs on Linux read theirs:
// options first, each program's from a table of its own, then its operands
// (pelm's start mode or name, a tool's file). The options every program
// takes are here too: --help and --version, which print to standard output
// and end with status 0 whether or not there is a terminal, and --dir, which
// with the environment variable PELM_DIR and the settings file's data-dir
// decides the data directory.
//
// The rules:
//   --name, --name=VALUE, --name VALUE, -x, -xVALUE, -x VALUE, and flags
//   bundled after one "-" ("-hV").
//   The first word that is no option ends the options, and so does "--"
//   (which is dropped): a name beginning with "-" can still be given after
//   it. A lone "-" is an operand.
//   An unknown option, a missing or unwanted value, or a number of operands
//   the program does not take is answered on standard error with a usage
//   line; the program then ends with status 2.
//   Modes: options that choose what a run does (pelm's --import, --agenda
//   ...). A command line gives at most one mode (the same one twice counts
//   once) and no operand with it; an option that names the modes it goes
//   with is refused without one of them. So a program reads the mode it is
//   given and checks nothing of the combination by hand.
//
// A program adds an option by giving it a line in its table; it reads what
// was given through CommandLine::Has and CommandLine::Value.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/settings.h"

namespace pelm::platform {

// One option of a program's table.
struct OptionRow {
  int id;                      // what the program asks CommandLine about
  char short_name;             // '\0': none
  std::string_view long_name;  // without the "--"; empty: none
  std::string_view value;      // the name of its value in the help ("DIR"); empty: a flag
  std::string_view help;       // its lines in --help, "\n" between them
  bool mode = false;           // a mode (above)
  std::span<const int> only_with = {};  // the modes it goes with; empty: any command line
};

// The options every program takes. A program's own options take ids from
// kFirstOwnOption on.
enum CommonOption : int { kHelpOption = 1, kVersionOption, kDirOption, kFirstOwnOption = 100 };
inline constexpr OptionRow kHelp{kHelpOption, 'h', "help", "", "show this help and exit"};
inline constexpr OptionRow kVersion{kVersionOption, 'V', "version", "", "show the version and exit"};
inline constexpr OptionRow kDir{kDirOption, '\0', "dir", "DIR",
                                 "use the data files in DIR\n(default: the current directory)"};

// The options of a program that takes no others.
inline constexpr OptionRow kCommonOptions[] = {kHelp, kVersion, kDir};

// The environment variable that names the data directory when --dir does not.
inline constexpr const char* kDirVariable = "PELM_DIR";

// What a program takes, and how --help describes it.
struct ProgramTable {
  std::string_view name;      // "pelm"
  std::string_view operands;  // for the usage line: "[A | N | V | NAME]"
  std::string_view summary;   // one line under the usage line
  std::span<const OptionRow> options;
  std::string_view details;   // the text after the options; may be empty
  int min_operands = 0;
  int max_operands = -1;      // -1: any number
  std::string_view operand_noun = "operand";  // for a misuse: "no operand goes with --MODE"
};

// What a command line gave.
struct CommandLine {
  std::vector<std::pair<int, std::string>> options;  // id and value, in the order given
  std::vector<std::string> operands;

  bool Has(int id) const;
  // The value of the last use of the option; empty when it was not given.
  std::string Value(int id) const;
};

// The program's version, as --version shows it ("1.5").
std::string_view Version();

// Reads the command line by the program's table into `line`. Returns
// nothing when the program is to go on; else the exit status it is to end
// with, having printed the help or the version (0) or the usage message (2).
std::optional<int> ReadCommandLine(int argc, char** argv, const ProgramTable& program, CommandLine& line);

// Makes the data directory the working directory: the value of --dir, else
// PELM_DIR when it is set and not empty, else the data-dir of `settings`
// (the settings file's), else the current directory stays. A chosen
// directory is put into PELM_DIR as an absolute path, so that the programs
// this one starts work in it too. Returns false, having said why (and
// where it was named) on standard error, when it does not exist, is no
// directory or cannot be entered: a folder that is not there is never
// exchanged for the current directory.
bool EnterDataDirectory(const ProgramTable& program, const CommandLine& line, const Settings& settings);

// The three in turn, as every program starts: the command line, the
// settings file (its problems told on standard error), the data
// directory. Nothing when the program is to go on, else the exit status to
// end with (0 after the help or version, 2 after a misuse, 1 when the data
// directory cannot be entered).
std::optional<int> StartProgram(int argc, char** argv, const ProgramTable& program, CommandLine& line);

// The usage line, "Usage: NAME [OPTION]... OPERANDS".
std::string UsageLine(const ProgramTable& program);
// The whole text --help prints.
std::string HelpText(const ProgramTable& program);

// Reports a misuse the program finds itself (an operand it cannot take):
// "NAME: what", the usage line and where to learn more, on standard error.
// Returns 2, the status to end with.
int Misused(const ProgramTable& program, const std::string& what);

}  // namespace pelm::platform
