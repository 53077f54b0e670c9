// The yardsticks of the start-up bench: the least a Qt 6 program does to put
// a borderless window of the player's size on the screen; with "--text", the
// same window showing one line of Japanese text in the player's font, which
// pays the font set-up that any window with text pays.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char **argv) {
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle("bare window");
    window.setGeometry(0, 0, 181, 201);
    if (text) {
        QFont::insertSubstitution("ＭＳ Ｐゴシック", "IPAPGothic");
        QFont font("ＭＳ Ｐゴシック");
        font.setPixelSize(12);
        window.setFont(font);
        auto *line = new QLabel("再生中 1/1 ぴのりちゃん.mp3", &window);
        line->setGeometry(0, 161, 180, 20);
    }
    window.show();
    return app.exec();
}
