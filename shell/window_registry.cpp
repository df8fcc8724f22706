#include "shell/window_registry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <exception>

namespace lumo {
namespace {

// Over the main window where there is one: a box without a parent may open
// behind the program, or take a taskbar entry of its own on Windows.
void reportInMessageBox(const QString& message, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lumo"), message, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void quitEventLoop(int status) {
    QCoreApplication::exit(status);
}

} // namespace

WindowRegistry::WindowRegistry(FailureReport report, ProcessExit exit)
    : report_(report ? std::move(report) : FailureReport([this](const QString& message) {
          reportInMessageBox(message, mainWindow());
      })),
      exit_(exit ? std::move(exit) : ProcessExit(quitEventLoop)) {}

WindowRegistry::~WindowRegistry() {
    for (auto& [kind, slot] : slots_)
        if (slot.window)
            slot.window->removeEventFilter(this);
}

void WindowRegistry::define(const QString& kind, WindowDefinition definition) {
    if (!slots_.contains(kind))
        kinds_ << kind;
    slots_[kind].definition = std::move(definition);
}

QWidget* WindowRegistry::show(const QString& kind) {
    const auto found = slots_.find(kind);
    if (found == slots_.end())
        throw std::runtime_error("There is no window named " + kind.toStdString() + ".");
    Slot& slot = found->second;
    if (!slot.window) {
        std::unique_ptr<QWidget> created = slot.definition.create();
        created->installEventFilter(this);
        slot.window = std::move(created);
        if (slot.definition.load)
            slot.definition.load(*slot.window);
    }
    QWidget* window = slot.window.get();
    if (!window->isVisible())
        window->show(); // first time as its definition says, later as it was left
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return window;
}

void WindowRegistry::hide(QWidget& window) {
    window.hide();
}

void WindowRegistry::endProgram(int status) {
    if (!ended_) {
        ended_ = true;
        exitStatus_ = status;
        // No Unload handler runs. The windows cannot be deleted here, since
        // the handler that ends the program may belong to one of them; hidden
        // now, they are destroyed with the registry as the program ends.
        for (const QString& kind : std::as_const(kinds_)) {
            Slot& slot = slots_[kind];
            if (!slot.window)
                continue;
            slot.window->removeEventFilter(this);
            slot.window->hide();
            ended_windows_.push_back(std::move(slot.window));
        }
        exit_(status);
    }
    throw ProgramEnded{};
}

void WindowRegistry::runHandler(const std::function<void()>& handler) {
    if (ended_)
        return;
    QString failure;
    try {
        handler();
        return;
    } catch (const ProgramEnded&) {
        return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("An unknown error occurred.");
    }
    report_(failure);
    try {
        endProgram(1);
    } catch (const ProgramEnded&) {
    }
}

QWidget* WindowRegistry::window(const QString& kind) const {
    const auto found = slots_.find(kind);
    return found == slots_.end() ? nullptr : found->second.window.get();
}

QWidget* WindowRegistry::mainWindow() const {
    return kinds_.isEmpty() ? nullptr : window(kinds_.front());
}

QScreen* WindowRegistry::homeScreen() const {
    const QWidget* main = mainWindow();
    QScreen* screen = main ? main->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

QString WindowRegistry::kindOf(const QWidget* window) const {
    for (const auto& [kind, slot] : slots_)
        if (window && slot.window.get() == window)
            return kind;
    return {};
}

bool WindowRegistry::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        const QString kind = kindOf(static_cast<QWidget*>(watched));
        if (!kind.isEmpty()) {
            closeRequested(slots_[kind]);
            if (ended_)
                return true; // the window is already taken care of
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowRegistry::closeRequested(Slot& slot) {
    // The close is never refused: the Unload handler runs, then the window
    // goes, and the slot is free for a new window of its kind.
    if (slot.definition.unload)
        runHandler([&] { slot.definition.unload(*slot.window); });
    if (ended_ || !slot.window)
        return;
    QWidget* window = slot.window.release();
    window->removeEventFilter(this);
    window->deleteLater();
}

} // namespace lumo
