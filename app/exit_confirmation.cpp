#include "app/exit_confirmation.h"

#include <QMessageBox>
#include <QPushButton>

namespace lumo {

std::unique_ptr<QMessageBox> makeExitConfirmationBox(QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QStringLiteral("Lumo"));
    box->setText(QStringLiteral("NDURUI"));
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowModality(Qt::ApplicationModal);
    // Both buttons take the same role so that the button box keeps them in
    // the order they are added: OK, then Cancel.
    QPushButton* ok = box->addButton(QMessageBox::tr("OK"), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(QMessageBox::tr("Cancel"), QMessageBox::ActionRole);
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    box->setDefaultButton(ok);
    box->setEscapeButton(cancel);
    return box;
}

bool askExitConfirmation(QWidget* parent) {
    const auto box = makeExitConfirmationBox(parent);
    box->exec();
    return box->clickedButton() == box->defaultButton();
}

} // namespace lumo
