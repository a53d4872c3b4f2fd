// The yardstick of an idle operator program: a plain program whose only work is a 200 ms timer,
// the period the display polls at. It runs until it is ended.
#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTimer timer;
    long ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(200);
    return QCoreApplication::exec();
}
