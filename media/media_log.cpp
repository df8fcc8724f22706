/*
 * Installs a message handler, once, that sends messages from Qt Multimedia, PulseAudio or
 * GStreamer to the lumo.media category. Those messages are dropped unless that category is on for
 * their severity. Every other message passes unchanged to the handler that was installed before.
 */
#include "media/media_log.h"

#include <QByteArray>
#include <QString>

#include <atomic>

namespace lumo {

// Off by default, all severities; logging rules switch it on.
Q_LOGGING_CATEGORY(lcMedia, "lumo.media", QtFatalMsg)

namespace {

// Null until the router is installed; while it is null, routeMessage drops every message.
std::atomic<QtMessageHandler> otherMessages = nullptr;

bool fromMediaStack(const QMessageLogContext& context, const QString& message) {
    return (context.category && qstrncmp(context.category, "qt.multimedia", 13) == 0) ||
           message.startsWith(QLatin1String("PulseAudioService")) ||
           message.startsWith(QLatin1String("GStreamer"));
}

// Runs on whichever thread speaks, the media threads included.
void routeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QtMessageHandler next = otherMessages.load();
    if (!next)
        return;
    if (!fromMediaStack(context, message)) {
        next(type, context, message);
        return;
    }
    if (!lcMedia().isEnabled(type))
        return;
    // The message keeps its file, line and function but shows under lumo.media. A named origin
    // becomes a bracketed prefix, for example "[qt.multimedia] text".
    const QMessageLogContext asMedia(context.file, context.line, context.function, lcMedia().categoryName());
    const QString origin = context.category ? QString::fromLatin1(context.category) : QString();
    next(type, asMedia,
         origin.isEmpty() || origin == QLatin1String("default")
             ? message
             : QStringLiteral("[%1] %2").arg(origin, message));
}

} // namespace

void routeMediaMessages() {
    static const bool installed = [] {
        otherMessages = qInstallMessageHandler(routeMessage);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace lumo
