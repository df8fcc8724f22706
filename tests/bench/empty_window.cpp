// The memory baseline: an empty maximised QMainWindow with the book's menu
// bar, linked with nothing but Qt Widgets. Stays until it is killed.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    for (const char* entry : {"Galadi", "Su", "Ndurui"})
        window.menuBar()->addAction(QString::fromLatin1(entry));
    window.showMaximized();
    return app.exec();
}
