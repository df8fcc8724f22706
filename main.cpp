#include "app/lumo_program.h"

int main(int argc, char* argv[]) {
    return lumo::runProgram(argc, argv);
}
