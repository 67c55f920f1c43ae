#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarnivo");
    // No window yet: the application starts and exits cleanly.
    return 0;
}
