#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace lumo::testing {

// A folder laid over with a file system that answers look-ups and opens
// only after a delay (tests/support/slow-fs.py through FUSE): every one of
// them, as a hung network share does, or only the first, as a sleeping disc
// drive does, or none until release(). Files put in source() appear,
// slowly, in the folder.
class SlowRoot {
public:
    enum Delays { Always, FirstOnly, UntilReleased };
    SlowRoot(const QString& folder, double delaySeconds, Delays delays = Always);
    ~SlowRoot();
    SlowRoot(const SlowRoot&) = delete;
    SlowRoot& operator=(const SlowRoot&) = delete;

    // Empty when the folder is laid over; otherwise why it could not be.
    QString whyNot() const { return whyNot_; }
    QString source() const { return source_.path() + QLatin1Char('/'); }

    // Whether a look-up or open of the file `name` has come to the folder,
    // and whether one has been answered: the file system's own record.
    bool asked(const QString& name) const { return recorded(QStringLiteral("asked /") + name); }
    bool answered(const QString& name) const { return recorded(QStringLiteral("answered /") + name); }
    // From now on, with UntilReleased, every look-up is answered.
    void release();

private:
    bool mounted() const;
    bool recorded(const QString& line) const;

    QString folder_;
    QTemporaryDir source_;
    QTemporaryDir control_; // the record, and the word to answer
    QProcess mirror_;
    QString whyNot_;
};

} // namespace lumo::testing
