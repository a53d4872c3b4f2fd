// The yardstick of the operator program's start: a minimal Qt window. It starts Qt, shows a
// blank window of the size asked for and writes its first picture as a PNG file, as the
// operator program's --snapshot writes its window's.
//
//   quvdiag_minimal_window WIDTHxHEIGHT FILE.png
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    if (argc != 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
        std::fprintf(stderr, "usage: quvdiag_minimal_window WIDTHxHEIGHT FILE.png\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QWidget window;
    window.resize(width, height);
    window.show();
    QApplication::processEvents();
    return window.grab().toImage().save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
