// The reference windows bench_process starts beside the assistant: a bare Qt Widgets window of
// the assistant's client size and, built with REFERENCE_WEB_VIEW, the same window holding one
// hidden web view whose engine starts (on a blank page) before the window is shown, the plain
// way. REFERENCE_TITLE is the caption the benchmark looks for.
#include <QApplication>
#include <QWidget>
#ifdef REFERENCE_WEB_VIEW
#include <QUrl>
#include <QWebEngineView>
#endif

int main(int argc, char** argv) {
#ifdef REFERENCE_WEB_VIEW
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral(REFERENCE_TITLE));
    window.setFixedSize(786, 659);
#ifdef REFERENCE_WEB_VIEW
    auto* view = new QWebEngineView(&window);
    view->hide();
    view->load(QUrl(QStringLiteral("about:blank")));
#endif
    window.show();
    return QApplication::exec();
}
