#pragma once

// The product's version, as every program's --version shows it: one number for the
// whole product, the one the top CMakeLists.txt gives the project.

#include <QString>

namespace qlrp {

// "0.1".
QString productVersion();

// Gives the running program the product's version, for the --version that
// QCommandLineParser answers ("qlrp-admin 0.1"). Call it once the application object
// exists.
void applyProductVersion();

}  // namespace qlrp
