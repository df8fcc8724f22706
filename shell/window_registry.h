#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

class QScreen;

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace lumo {

// Thrown by endProgram so that the handler that called it goes no further;
// the handler's edge (WindowRegistry::runHandler) catches it.
struct ProgramEnded {};

// How to make one kind of window, and its Load and Unload handlers.
struct WindowDefinition {
    std::function<std::unique_ptr<QWidget>()> create;
    std::function<void(QWidget&)> load;   // runs once, after creation, before the first showing
    std::function<void(QWidget&)> unload; // runs when the user closes the window
};

// Holds at most one live window per kind for the whole run, and is the only
// way in which one window reaches another. Windows have no Qt parent and no
// owner: the registry owns them.
class WindowRegistry final : public QObject {
    Q_OBJECT
public:
    using FailureReport = std::function<void(const QString& message)>;
    using ProcessExit = std::function<void(int status)>;

    // By default a failure is reported in a message box and the end of the
    // program quits the event loop; tests pass their own.
    explicit WindowRegistry(FailureReport report = {}, ProcessExit exit = {});
    ~WindowRegistry() override;

    void define(const QString& kind, WindowDefinition definition);

    // Creates the kind's window if there is none (running its Load handler),
    // makes it visible, brings it to the front and activates it.
    QWidget* show(const QString& kind);
    void hide(QWidget& window);
    // Ends the program: every window is hidden at once, without its Unload
    // handler, and destroyed with the registry; the event loop quits.
    [[noreturn]] void endProgram(int status = 0);

    // Runs one event handler to its end. A failure inside it ends the
    // handler at the failing step, is reported, and ends the program.
    void runHandler(const std::function<void()>& handler);

    // Connects a signal to a handler that runs at such an edge.
    template <typename Sender, typename Signal>
    void connectHandler(Sender* sender, Signal signal, std::function<void()> handler) {
        connect(sender, signal, this, [this, handler = std::move(handler)] { runHandler(handler); });
    }

    QWidget* window(const QString& kind) const;
    // The main window (the kind defined first), while it exists.
    QWidget* mainWindow() const;
    // The screen that holds the main window (the kind defined first), where
    // the other windows open; the primary screen until the main window
    // exists. Null when there is no screen at all.
    QScreen* homeScreen() const;
    QString kindOf(const QWidget* window) const;
    bool hasEnded() const { return ended_; }
    int exitStatus() const { return exitStatus_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        WindowDefinition definition;
        std::unique_ptr<QWidget> window;
    };
    void closeRequested(Slot& slot);

    std::map<QString, Slot> slots_;
    QStringList kinds_; // in the order of definition
    FailureReport report_;
    ProcessExit exit_;
    bool ended_ = false;
    int exitStatus_ = 0;
    // Windows taken out of their slots while one of their own handlers may
    // still be on the stack; destroyed with the registry.
    std::vector<std::unique_ptr<QWidget>> ended_windows_;
};

} // namespace lumo
