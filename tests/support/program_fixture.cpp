/*
 * Builds the program's windows inside a test, with a WindowRegistry whose failure and exit
 * callbacks write into the fixture instead of showing anything or ending the process. One
 * constructor wires recording players through defineWindows, the other the real engine through
 * composeProgram. Both give the same exit-question answerer, which counts each question and then
 * either throws or returns answerExitWith. The free functions list the top-level widgets whose
 * names match the program's windows.
 */
#include "support/program_fixture.h"

#include "app/lumo_program.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

namespace lumo::testing {

namespace {

// The callbacks hold a reference to the fixture; registry is its last member, so the fields they
// write are built before it.
std::unique_ptr<WindowRegistry> recordingRegistry(ProgramFixture& program) {
    return std::make_unique<WindowRegistry>(
        [&program](const QString& message) { program.failures << message; },
        [&program](int status) {
            ++program.exits;
            program.exitStatus = status;
        });
}

} // namespace

ProgramFixture::ProgramFixture() : registry(recordingRegistry(*this)) {
    defineWindows(*registry, players, roots, [this] {
        ++exitAnswers;
        if (exitQuestionFails)
            throw std::runtime_error("the message box cannot be shown");
        return answerExitWith;
    });
}

// roots takes realRoots before composeProgram reads it.
ProgramFixture::ProgramFixture(MediaEngine& engine, const MediaRoots& realRoots)
    : roots(realRoots), registry(recordingRegistry(*this)) {
    composeProgram(*registry, engine, roots, [this] {
        ++exitAnswers;
        if (exitQuestionFails)
            throw std::runtime_error("the message box cannot be shown");
        return answerExitWith;
    });
}

ProgramFixture::~ProgramFixture() = default;

// Unlike the inside hands, a missing window or button throws logic_error, and the window is looked
// up in the registry rather than among the top-level widgets.
void ProgramFixture::click(const QString& kind, const QString& control) {
    QWidget* window = registry->window(kind);
    if (!window)
        throw std::logic_error("no window " + kind.toStdString());
    auto* button = window->findChild<QAbstractButton*>(control);
    if (!button)
        throw std::logic_error("no button " + control.toStdString());
    button->click();
}

// Trio 1 gives players 3, 4 and 5, with their locations joined in that order; at() throws when
// fewer players have been made.
QStringList ProgramFixture::locationsOfTrio(int trio) const {
    QStringList locations;
    for (int k = 0; k < 3; ++k)
        locations += players.players().at(std::size_t(trio * 3 + k))->locations;
    return locations;
}

namespace {

QStringList windowsNamedAsTheProgramsOnes(bool visibleOnly) {
    // Delivers the pending DeferredDelete events now, so those widgets are destroyed before the
    // search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The main window, the twenty pages and the two information windows.
    static const QRegularExpression name(QStringLiteral("^(Form([1-9]|1[0-9]|2[01])|frmAbout1?)$"));
    QStringList found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (name.match(widget->objectName()).hasMatch() && (!visibleOnly || widget->isVisible()))
            found << widget->objectName();
    // Sorted as strings, so "Form10" comes before "Form2".
    found.sort();
    return found;
}

} // namespace

QStringList programWindows() {
    return windowsNamedAsTheProgramsOnes(false);
}

QStringList visibleProgramWindows() {
    return windowsNamedAsTheProgramsOnes(true);
}

} // namespace lumo::testing
