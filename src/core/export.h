#pragma once

// What a shared library of the product shows to the libraries and programs that use it.
//
// Every library is built with hidden symbols, so nothing is exported by accident and the
// dynamic linker has fewer names to bind when the client loads a plug-in. A header's
// declarations are its library's interface: each header wraps them in
// QLRP_INTERFACE_BEGIN ... QLRP_INTERFACE_END. A function that a program finds by name
// at run time (GetController, QlrpRegisterAutomationObjects) carries QLRP_EXPORT.
#define QLRP_EXPORT __attribute__((visibility("default")))
#define QLRP_INTERFACE_BEGIN _Pragma("GCC visibility push(default)")
#define QLRP_INTERFACE_END _Pragma("GCC visibility pop")
