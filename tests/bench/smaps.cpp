/*
 * Reads /proc/PID/smaps of a process, builds one Mapping from each header line plus the Rss line
 * after it, then adds every mapping's resident KiB to a named part chosen by partOf. partOf tests
 * in a fixed order and the first match wins, so a file under /qt6/plugins/ counts as a Qt plugin
 * even when its name begins with libQt6. A part with no mappings gets no entry in kib.
 * residentPartNames gives the same part names in table order. Shared libraries are counted once
 * per distinct absolute path containing ".so".
 */
#include "bench/smaps.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace lumo::testing {
namespace {

const QString kQt = QStringLiteral("Qt libraries");
const QString kQtPlugins = QStringLiteral("Qt plugins");
const QString kGst = QStringLiteral("GStreamer and its plugins");
const QString kAv = QStringLiteral("libav (FFmpeg)");
const QString kOtherLibs = QStringLiteral("other shared libraries");
const QString kProgram = QStringLiteral("the program file");
const QString kX11 = QStringLiteral("X11 shared-memory backing stores");
const QString kHeap = QStringLiteral("main heap");
const QString kArenas = QStringLiteral("other threads' malloc arenas");
const QString kAnon = QStringLiteral("other anonymous memory (large blocks, stacks)");
const QString kOther = QStringLiteral("other mappings");

// One mapping; rss stays 0 until an Rss line follows its header.
struct Mapping {
    QString name;
    qulonglong start = 0;
    long rss = 0; // KiB
};

QString partOf(const Mapping& m, const QString& program) {
    const QString& n = m.name;
    if (n.startsWith(QLatin1String("/memfd:xorg")) || n.startsWith(QLatin1String("/SYSV")))
        return kX11;
    if (n == QLatin1String("[heap]"))
        return kHeap;
    // An unnamed mapping is anonymous; a start of 0x7f0004000000 is a multiple of 0x4000000 and
    // counts as an arena, while 0x7f0004021000 leaves a remainder and counts as other anonymous
    // memory.
    if (n.isEmpty())
        // glibc starts each further thread's arena on a 64 MiB boundary
        return m.start % (64ull << 20) == 0 ? kArenas : kAnon;
    // program is empty when /proc/PID/exe could not be read, and then no mapping counts as the
    // program file.
    if (!program.isEmpty() && n == program)
        return kProgram;
    if (n.contains(QLatin1String("/qt6/plugins/")))
        return kQtPlugins;
    // The last path component, e.g. "/usr/lib/libQt6Core.so.6" gives "libQt6Core.so.6".
    const QString file = n.section(QLatin1Char('/'), -1);
    if (file.startsWith(QLatin1String("libQt6")))
        return kQt;
    if (n.contains(QLatin1String("/gstreamer-1.0/")) || file.startsWith(QLatin1String("libgst")))
        return kGst;
    // Anchored at the start of the file name, with ".so" right after the library name, so
    // "libavcodec.so.60" matches while "libavahi-client.so.3" does not.
    static const QRegularExpression av(
        QStringLiteral("^lib(av(codec|format|filter|util|device)|sw(scale|resample)|postproc)\\.so"));
    if (av.match(file).hasMatch())
        return kAv;
    // Any other file with ".so" anywhere in its name, versioned ones included, counts as a
    // library.
    if (file.contains(QLatin1String(".so")))
        return kOtherLibs;
    return kOther;
}

} // namespace

const std::vector<QString>& residentPartNames() {
    static const std::vector<QString> names{kQt,  kQtPlugins, kGst,    kAv,   kOtherLibs, kProgram,
                                            kX11, kHeap,      kArenas, kAnon, kOther};
    return names;
}

ResidentParts residentParts(qint64 pid) {
    ResidentParts parts;
    // An unreadable smaps, such as when the process is gone, gives empty parts with total 0.
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return parts;
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    static const QRegularExpression header(
        QStringLiteral("^([0-9a-f]+)-[0-9a-f]+ \\S+ \\S+ \\S+ \\S+\\s*(.*)$"));
    std::vector<Mapping> mappings;
    for (const QByteArray& raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (const auto match = header.match(line); match.hasMatch()) {
            Mapping m;
            m.start = match.captured(1).toULongLong(nullptr, 16);
            m.name = match.captured(2).trimmed();
            mappings.push_back(m);
        } else if (line.startsWith(QLatin1String("Rss:")) && !mappings.empty()) {
            // "Rss:     1234 kB" becomes "1234 kB" after mid(4) and trimming, and its first word,
            // 1234, is the KiB.
            mappings.back().rss = line.mid(4).trimmed().section(QLatin1Char(' '), 0, 0).toLong();
        }
    }
    QSet<QString> libraries;
    for (const Mapping& m : mappings) {
        const QString part = partOf(m, program);
        parts.kib[part] += m.rss;
        parts.total += m.rss;
        // The set counts a library mapped in several segments once.
        if (m.name.contains(QLatin1String(".so")) && m.name.startsWith(QLatin1Char('/')))
            libraries.insert(m.name);
    }
    parts.libraries = int(libraries.size());
    return parts;
}

} // namespace lumo::testing
