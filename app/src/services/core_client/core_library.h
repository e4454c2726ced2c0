#pragma once

namespace kesto {

// The wallet core's two C functions (dwc.h). Its shared library is opened at the first request,
// not linked: loading and relocating it, SQLite and libsecp256k1 would hold up the window.
struct CoreFunctions {
    char* (*call)(const char* request) = nullptr;
    void (*free)(char* answer) = nullptr;
};

// The two functions, found once: those the program already holds (a program linked with the
// core, or a test that stands in front of it), else those of "libdwc.so" from the program's own
// library folder (its RUNPATH). Both are null when the library can't be opened. Safe on any
// thread.
const CoreFunctions& coreFunctions();

}  // namespace kesto
