#include "support/program_fixture.h"

#include "app/lumo_program.h"

#include <QAbstractButton>
#include <QTest>

#include <stdexcept>

namespace lumo::testing {

ProgramFixture::ProgramFixture() {
    registry = std::make_unique<WindowRegistry>([this](const QString& message) { failures << message; },
                                                [this](int status) {
                                                    ++exits;
                                                    exitStatus = status;
                                                });
    defineWindows(*registry, players, roots, [this] {
        ++exitAnswers;
        if (exitQuestionFails)
            throw std::runtime_error("the message box cannot be shown");
        return answerExitWith;
    });
}

ProgramFixture::~ProgramFixture() = default;

void ProgramFixture::click(const QString& kind, const QString& control) {
    QWidget* window = registry->window(kind);
    if (!window)
        throw std::logic_error("no window " + kind.toStdString());
    auto* button = window->findChild<QAbstractButton*>(control);
    if (!button)
        throw std::logic_error("no button " + control.toStdString());
    button->click();
}

QStringList ProgramFixture::locationsOfTrio(int trio) const {
    QStringList locations;
    for (int k = 0; k < 3; ++k)
        locations += players.players().at(std::size_t(trio * 3 + k))->locations;
    return locations;
}

} // namespace lumo::testing
