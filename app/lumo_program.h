#pragma once

#include "app/exit_confirmation.h"

namespace lumo {

class MediaEngine;
class MediaPlayerFactory;
class MediaRoots;
class WindowRegistry;

// Defines the program's twenty-three kinds of window in the registry. The
// exit question is the confirmation box over the main window unless another
// is given.
void defineWindows(WindowRegistry& registry, MediaPlayerFactory& players, const MediaRoots& roots,
                   ExitQuestion askToExit = {});

// The windows, sounding through the engine (the exit question as above); an
// engine that finds no media backend is a failure, reported and ending the
// program like any other.
void composeProgram(WindowRegistry& registry, MediaEngine& engine, const MediaRoots& roots,
                    ExitQuestion askToExit = {});

// The whole program: shows the main window and runs until it ends. The
// sounds are looked for in roots.
int runProgram(int argc, char* argv[], const MediaRoots& roots);

} // namespace lumo
