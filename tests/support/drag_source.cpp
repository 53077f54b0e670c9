// A small window that a test drags files from, as a file manager would: a
// press on it starts a drag of the paths given on its command line (in that
// order). Usage: drag_source X Y PATH...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace {

class Source : public QWidget {
  public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle("drag source");
        setStyleSheet("background: #80c080");
    }

  protected:
    void mousePressEvent(QMouseEvent *) override {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

  private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char **argv) {
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (argc < 4) return 2;
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    Source source(urls);
    source.setGeometry(atoi(argv[1]), atoi(argv[2]), 120, 120);
    source.show();
    return app.exec();
}
