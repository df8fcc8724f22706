/*
 * Starts a command with the given environment and waits for it to start; a process still running
 * at destruction is killed and awaited for up to killWaitMs.
 */
#include "support/program_process.h"

namespace lumo::testing {

ProgramProcess::ProgramProcess(const QStringList& command, const QProcessEnvironment& environment,
                               int killWaitMs)
    : killWaitMs_(killWaitMs) {
    process_.setProcessEnvironment(environment);
    // The first word is the program, the rest its arguments.
    process_.start(command.first(), command.mid(1));
    process_.waitForStarted();
}

ProgramProcess::~ProgramProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(killWaitMs_);
    }
}

} // namespace lumo::testing
