#include "app/lumo_program.h"
#include "media/media_roots.h"

int main(int argc, char* argv[]) {
    return lumo::runProgram(argc, argv, lumo::MediaRoots::builtIn());
}
