#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace lumo::testing {

// A run of a program that a suite drives from outside: started at once, and
// killed when the suite leaves it running, so that no test's program
// outlives the test.
class ProgramProcess {
public:
    // The first word of the command is the program, the rest its arguments.
    ProgramProcess(const QStringList& command, const QProcessEnvironment& environment, int killWaitMs);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }
    bool waitForExit(int ms) { return process_.waitForFinished(ms); }
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    // What the program wrote to its standard error since the last call.
    QString newErrors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
    int killWaitMs_;
};

} // namespace lumo::testing
