// The floor of a start: a bare Qt Widgets window, the application object, a main window and
// one label, nothing more. app_first_paint_bench measures it beside the wallet.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("KESTO Wallet"), &window));
    window.resize(860, 600);
    window.show();
    return QApplication::exec();
}
