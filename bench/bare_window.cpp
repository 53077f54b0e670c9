// The yardstick of the start-up bench: the least a Qt 6 program does to put
// a borderless window of the player's size on the screen.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle("bare window");
    window.setGeometry(0, 0, 181, 201);
    window.show();
    return app.exec();
}
