#pragma once

#include "media/media_roots.h"
#include "shell/window_registry.h"
#include "support/fake_player.h"

#include <QStringList>

#include <memory>

namespace lumo {
class MediaEngine;
}

namespace lumo::testing {

// The whole program's windows, with recording players, a failure report
// that is written down instead of shown, and an end that does not end the
// test process.
struct ProgramFixture {
    ProgramFixture();
    // With the real sound engine instead of recording players, put together
    // with the windows as the program does it, looking for the sounds in
    // realRoots. The engine must outlive the fixture.
    ProgramFixture(MediaEngine& engine, const MediaRoots& realRoots);
    ~ProgramFixture();

    FakePlayerFactory players;
    QStringList failures;
    int exits = 0;
    int exitStatus = -1;
    int exitAnswers = 0; // how often the exit question was asked
    bool answerExitWith = false;
    bool exitQuestionFails = false; // as if the box could not be shown
    MediaRoots roots{{QStringLiteral("/r1/"), QStringLiteral("/r2/"), QStringLiteral("/r3/")}};
    std::unique_ptr<WindowRegistry> registry;

    QWidget* show(const QString& kind) { return registry->show(kind); }
    // Runs a click as the event loop would: at a handler's edge.
    void click(const QString& kind, const QString& control);
    // The players (three) of the n-th trio made.
    QStringList locationsOfTrio(int trio) const;
};

// The program's windows that exist now, hidden ones too, by name and
// sorted, found as a user's tools find them: among the application's
// top-level widgets. Windows already handed to deleteLater go first.
QStringList programWindows();
// Those of them on the screen.
QStringList visibleProgramWindows();

} // namespace lumo::testing
