#include "media/media_backend.h"

#include "media/media_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

#include <mutex>

namespace lumo {
namespace {

// The backends in Qt's plugin folders, by the keys they declare. Reading a
// plugin's metadata does not load it.
QStringList installedBackends() {
    QStringList keys;
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QDir plugins(folder + QStringLiteral("/multimedia"));
        for (const QString& file : plugins.entryList(QDir::Files)) {
            const QJsonObject data = QPluginLoader(plugins.filePath(file)).metaData();
            for (const QJsonValue key :
                 data.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray())
                keys << key.toString();
        }
    }
    return keys;
}

} // namespace

void prepareMediaBackend() {
#if defined(Q_OS_LINUX)
    // GStreamer wherever this Qt has it: the FFmpeg backend of Qt 6.4 (beside
    // it on Debian 12) ignores pass counts and crashes without an audio
    // device. Later Qt on Debian ships FFmpeg's alone (Qt 6.8 on Debian 13),
    // which is then named too, so that what tunes GStreamer stays out of it.
    // Elsewhere Qt's own platform backend is right.
    if (qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        return;
    const QStringList backends = installedBackends();
    for (const char* backend : {"gstreamer", "ffmpeg"}) {
        if (backends.contains(QLatin1String(backend))) {
            qputenv("QT_MEDIA_BACKEND", backend);
            return;
        }
    }
    // None at all: mediaBackendPresent() says so before Qt Multimedia is touched.
#endif
}

bool mediaBackendPresent() {
    static bool present = false;
    static std::once_flag looked;
    std::call_once(looked, [] {
        const QStringList backends = installedBackends();
        const QString wanted = qEnvironmentVariable("QT_MEDIA_BACKEND");
        present = wanted.isEmpty() ? !backends.isEmpty() : backends.contains(wanted);
        qCDebug(lcMedia) << "media backends" << backends << "wanted" << (wanted.isEmpty() ? "any" : wanted)
                         << (present ? "found" : "missing");
    });
    return present;
}

} // namespace lumo
