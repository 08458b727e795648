#pragma once

// The product's version, as every program's --version shows it: one number for the
// whole product, the one the top CMakeLists.txt gives the project.

#include "core/export.h"

#include <QString>

QLRP_INTERFACE_BEGIN

class QCommandLineParser;

namespace qlrp {

// "0.1".
QString productVersion();

// Gives the running program the product's version, for the --version that
// QCommandLineParser answers ("qlrp-admin 0.1"). Call it once the application object
// exists.
void applyProductVersion();

// For programs with their own usage text and exit code for a wrong command line: gives
// the program the product's version and `parser` the --help and --version options, and
// reads the program's arguments. --help and --version are answered here (the program
// ends with exit code 0); false, with parser.errorText(), when the parser refuses the
// command line. Add the program's own options first.
bool parseCommandLine(QCommandLineParser& parser);

}  // namespace qlrp

QLRP_INTERFACE_END
