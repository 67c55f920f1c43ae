// Opens a sound or video file with Qt's media player and tells whether it can be played: exit 0 once its
// media is loaded, 1 when the player refuses it, 2 when it gives no answer. Callers ask it before they
// play a file themselves (platform/media/MediaProbe), so a damaged file that would bring the player down
// takes only this process. With "--facts" before the file, the file's tags and duration are written to
// descriptor 3 as a JSON object before a successful exit.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

namespace {

QStringList names(const QVariant& value)
{
    QStringList list = value.toStringList();
    if (list.isEmpty() && !value.toString().isEmpty())
        list << value.toString();
    return list;
}

bool writeFacts(const QMediaPlayer& player)
{
    const QMediaMetaData tags = player.metaData();
    QJsonObject facts;
    if (const QString title = tags.stringValue(QMediaMetaData::Title); !title.isEmpty())
        facts["title"] = title;
    if (const QString album = tags.stringValue(QMediaMetaData::AlbumTitle); !album.isEmpty())
        facts["album"] = album;
    QStringList authors = names(tags.value(QMediaMetaData::ContributingArtist));
    if (authors.isEmpty())
        authors = names(tags.value(QMediaMetaData::AlbumArtist));
    if (!authors.isEmpty())
        facts["authors"] = QJsonArray::fromStringList(authors);
    if (const qint64 milliseconds = player.duration(); milliseconds > 0)
        facts["duration"] = double(milliseconds) / 1000;
    const QByteArray text = QJsonDocument(facts).toJson(QJsonDocument::Compact);
    return ::write(3, text.constData(), std::size_t(text.size())) == text.size();
}

} // namespace

int main(int argc, char** argv)
{
    const bool facts = argc == 3 && qstrcmp(argv[1], "--facts") == 0;
    if (argc != 2 && !facts)
        return 2;
    const char* path = argv[argc - 1];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application's backend (it sets this one unless the user chose another).
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    QMediaPlayer player;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &app, [&](QMediaPlayer::MediaStatus status) {
        // A file it could not open may still be reported loaded afterwards.
        if (status == QMediaPlayer::LoadedMedia)
            QCoreApplication::exit(player.error() == QMediaPlayer::NoError && (!facts || writeFacts(player)) ? 0 : 1);
        else if (status == QMediaPlayer::InvalidMedia)
            QCoreApplication::exit(1);
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &app, [] { QCoreApplication::exit(1); });
    QTimer::singleShot(8000, &app, [] { QCoreApplication::exit(2); });
    player.setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(path)));
    // Errors found while opening come before the loop runs.
    if (player.error() != QMediaPlayer::NoError)
        return 1;
    return app.exec();
}
