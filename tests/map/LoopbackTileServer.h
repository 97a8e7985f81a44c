#pragma once

// A tile server on 127.0.0.1 for the online source's tests: it serves generated PNG tiles
// whose colour tells the tile, with cache headers, counts what it is asked and can misbehave
// in the ways a real server or network does.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>

namespace kestrova::test {

class LoopbackTileServer {
public:
    enum class Mode {
        Tiles,      // every request answered at once with its tile
        Hold,       // requests kept until releaseOne() answers the oldest
        Silent,     // requests read and never answered
        NotFound,   // 404
        NotAnImage, // 200 with text, and headers that let a cache keep it
        NotHttp,    // bytes that are no HTTP reply, then the connection closed
    };

    LoopbackTileServer();
    ~LoopbackTileServer();
    LoopbackTileServer(const LoopbackTileServer&) = delete;
    LoopbackTileServer& operator=(const LoopbackTileServer&) = delete;

    // http://127.0.0.1:PORT/tiles/{z}/{x}/{y}.png
    QString urlTemplate() const;
    void setMode(Mode mode) { mode_ = mode; }

    int requests() const { return paths_.size(); }
    QStringList paths() const { return paths_; }
    QList<QByteArray> userAgents() const { return userAgents_; }
    // The most requests ever received and not yet answered at one time.
    int mostOpen() const { return mostOpen_; }
    int held() const { return int(held_.size()); }
    void releaseOne();

    // The colour of tile z/x/y: its picture is all this colour.
    static QRgb colourOf(int zoom, int x, int y);
    static QByteArray png(int zoom, int x, int y);

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        QString path;
    };

    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& path);

    QTcpServer server_;
    Mode mode_ = Mode::Tiles;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QStringList paths_;
    QList<QByteArray> userAgents_;
    std::deque<Held> held_;
    int open_ = 0;
    int mostOpen_ = 0;
};

} // namespace kestrova::test
