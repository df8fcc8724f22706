// What assistive tools read of the windows, through Qt's accessibility
// interface: every picture and button has a name and a description, and none
// of them adds a tooltip or any text on the screen.
#include "books/book_catalogue.h"
#include "info/info_window.h"
#include "support/program_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace lumo;
using lumo::testing::ProgramFixture;

namespace {

// findChild searches all descendants by object name and takes the first match. A missing widget
// gives null, so the test's QVERIFY fails instead of crashing.
QAccessibleInterface* accessibleOf(QWidget* window, const QString& control) {
    QWidget* widget = window->findChild<QWidget*>(control);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// Every control below an accessible object, as assistive tools walk it.
void collect(QAccessibleInterface* node, QList<QAccessibleInterface*>& found) {
    // Walks depth first, each child before its own children; a null child is skipped together with
    // everything below it.
    for (int k = 0; k < node->childCount(); ++k) {
        QAccessibleInterface* child = node->child(k);
        if (!child)
            continue;
        found.append(child);
        collect(child, found);
    }
}

} // namespace

// Each test function, and each data row, starts from a fresh program with Form1 shown and ends by
// destroying it, so no window carries over.
class TestAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> program;

private Q_SLOTS:
    void init() {
        program = std::make_unique<ProgramFixture>();
        program->show("Form1");
    }
    void cleanup() { program.reset(); }

    // Each row gives a window kind, a control's object name inside it, and the exact Name and
    // Description an assistive tool must read.
    void controlsAreNamedAndDescribed_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("open book 1") << "Form1"
                                     << "Command1"
                                     << "Open book 1"
                                     << "Opens book 1 at its first page";
        QTest::newRow("open book 2") << "Form1"
                                     << "Command2"
                                     << "Open book 2"
                                     << "Opens book 2 at its first page";
        QTest::newRow("title") << "Form1"
                               << "Image1"
                               << "Title picture"
                               << "The title of the books";
        QTest::newRow("book 1 label") << "Form1"
                                      << "Image3"
                                      << "Book 1 label"
                                      << "The name of book 1, beside its button";
        QTest::newRow("play, book 1") << "Form2"
                                      << "Command1"
                                      << "Play narration"
                                      << "Reads this page aloud";
        QTest::newRow("next, book 1") << "Form7"
                                      << "Command2"
                                      << "Next page"
                                      << "Turns to the page after this one";
        QTest::newRow("close, book 2") << "Form13"
                                       << "Command3"
                                       << "Close page"
                                       << "Puts this page away";
        QTest::newRow("previous, book 2") << "Form21"
                                          << "Command4"
                                          << "Previous page"
                                          << "Turns back to the page before this one";
        QTest::newRow("word list") << "Form16"
                                   << "Image1"
                                   << "Word list"
                                   << "The letters of this page, each with words that begin with it";
        QTest::newRow("page background") << "Form2"
                                         << "Picture"
                                         << "Page background"
                                         << "The picture behind the word list";
        QTest::newRow("Zabti") << "frmAbout"
                               << "Command3"
                               << "Zabti"
                               << "Puts this window away";
        QTest::newRow("information text") << "frmAbout1"
                                          << "Image2"
                                          << "Text"
                                          << "The text of this window, as a picture";
    }
    void controlsAreNamedAndDescribed() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        // show brings the window up and returns it, and the control is looked up only inside that
        // window.
        QAccessibleInterface* accessible = accessibleOf(program->show(window), control);
        QVERIFY(accessible);
        // Name and Description are compared whole, so extra words or a change of case fail the
        // row.
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->text(QAccessible::Description), description);
    }

    // Walked from each window as a screen reader walks it: every control has
    // a name and a description, buttons are buttons, and nothing shows a
    // tooltip or text of its own beyond the "Zabti" caption.
    void everyControlOfEveryWindow() {
        // The three fixed windows, plus one window for each page the catalogue lists.
        QStringList kinds{"Form1", "frmAbout", "frmAbout1"};
        for (const PageSpec& page : BookCatalogue::pages())
            kinds << page.windowName;
        for (const QString& kind : kinds) {
            QWidget* window = program->show(kind);
            QList<QAccessibleInterface*> nodes;
            // The window's own interface is the root of the walk: nodes gets every descendant, but
            // not the window itself.
            collect(QAccessible::queryAccessibleInterface(window), nodes);
            int controls = 0;
            for (QAccessibleInterface* node : nodes) {
                QWidget* widget = qobject_cast<QWidget*>(node->object());
                const bool picture = qobject_cast<QLabel*>(widget) != nullptr;
                const bool button = qobject_cast<QAbstractButton*>(widget) != nullptr;
                // A node whose object is not a widget gives a null widget. It fails both casts and
                // is skipped here before anything reads its name.
                if ((!picture && !button) || widget->objectName().startsWith("qt_"))
                    continue; // the menu bar, its own parts and the client area
                ++controls;
                const QString where = kind + "." + widget->objectName();
                QVERIFY2(!node->text(QAccessible::Name).isEmpty(), qPrintable(where));
                QVERIFY2(!node->text(QAccessible::Description).isEmpty(), qPrintable(where));
                QVERIFY2(widget->toolTip().isEmpty(), qPrintable(where));
                if (button)
                    QVERIFY2(node->role() == QAccessible::Button, qPrintable(where));
                // Only QPushButton text is checked. Other buttons, such as QToolButton, are held
                // only to name, description, tooltip and role.
                if (auto* pushButton = qobject_cast<QPushButton*>(widget))
                    QVERIFY2(pushButton->text().isEmpty(), qPrintable(where));
                if (auto* label = qobject_cast<QLabel*>(widget))
                    QVERIFY2(label->text().isEmpty(), qPrintable(where));
            }
            // Counts labels and buttons straight from the widget tree, with the same qt_
            // exclusion. A control that the accessible walk misses makes the two totals differ.
            int expected = 0;
            for (QWidget* widget : window->findChildren<QWidget*>())
                expected += (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)) &&
                            !widget->objectName().startsWith("qt_");
            QCOMPARE(controls, expected);
            // Each window needs at least three counted controls, so a window that yields almost
            // nothing cannot pass on two matching small counts.
            QVERIFY2(controls >= 3, qPrintable(kind));
        }
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
