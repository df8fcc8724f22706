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
    // Debian's FFmpeg backend of this Qt ignores pass counts and crashes
    // without an audio device. Elsewhere Qt's own platform backend is right.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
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
