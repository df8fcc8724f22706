/*
 * Runs the program with the built-in media roots, returning its exit code.
 */
#include "app/lumo_program.h"
#include "app/built_in_roots.h"

int main(int argc, char* argv[]) {
    return lumo::runProgram(argc, argv, lumo::builtInMediaRoots());
}
