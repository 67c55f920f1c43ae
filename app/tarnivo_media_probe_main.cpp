// Opens a sound or video file with Qt's media player and tells whether it can be played: exit 0 once its
// media is loaded, 1 when the player refuses it, 2 when it gives no answer. The previewer asks it before
// it plays a file itself, so a damaged file that would bring the player down takes only this process.
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application's backend (it sets this one unless the user chose another).
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    QMediaPlayer player;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &app, [&player](QMediaPlayer::MediaStatus status) {
        // A file it could not open may still be reported loaded afterwards.
        if (status == QMediaPlayer::LoadedMedia)
            QCoreApplication::exit(player.error() == QMediaPlayer::NoError ? 0 : 1);
        else if (status == QMediaPlayer::InvalidMedia)
            QCoreApplication::exit(1);
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &app, [] { QCoreApplication::exit(1); });
    QTimer::singleShot(8000, &app, [] { QCoreApplication::exit(2); });
    player.setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    // Errors found while opening come before the loop runs.
    if (player.error() != QMediaPlayer::NoError)
        return 1;
    return app.exec();
}
