#pragma once

#include "shell/window_registry.h"
#include "media/media_roots.h"
#include "support/fake_player.h"

#include <QStringList>

#include <memory>

namespace lumo::testing {

// The whole program's windows, with recording players, a failure report
// that is written down instead of shown, and an end that does not end the
// test process.
struct ProgramFixture {
    ProgramFixture();
    ~ProgramFixture();

    FakePlayerFactory players;
    QStringList failures;
    int exits = 0;
    int exitStatus = -1;
    int exitAnswers = 0; // how often the exit question was asked
    bool answerExitWith = false;
    bool exitQuestionFails = false;
    MediaRoots roots{{QStringLiteral("/r1/"), QStringLiteral("/r2/"), QStringLiteral("/r3/")}};
    std::unique_ptr<WindowRegistry> registry;

    QWidget* show(const QString& kind) { return registry->show(kind); }
    // Runs a click as the event loop would: at a handler's edge.
    void click(const QString& kind, const QString& control);
    // The players (three) of the n-th trio made.
    QStringList locationsOfTrio(int trio) const;
};

} // namespace lumo::testing
