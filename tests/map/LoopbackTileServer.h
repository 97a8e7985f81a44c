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
        Tiles,        // every request answered at once with its tile
        Hold,         // requests kept until releaseOne() answers the oldest
        Silent,       // requests read and never answered
        NotFound,     // 404
        NotAnImage,   // 200 with text, and headers that let a cache keep it
        NotHttp,      // bytes that are no HTTP reply, then the connection closed
        EndlessBody,  // 200 with no length, and bytes for as long as the client reads them
        HugeLength,   // 200 announcing 300 MB, then bytes as EndlessBody
        Trickle,      // a tile's headers at once, then its bytes one every 50 ms
        HugePicture,  // a 4200 x 4200 PNG: 70 MB decoded, a few tens of kB on the wire
        RedirectAway, // 302 to the same path under redirectTarget (another server)
        RedirectHere, // 302 to the same tile under /moved on this server, which serves it
    };

    LoopbackTileServer();
    ~LoopbackTileServer();
    LoopbackTileServer(const LoopbackTileServer&) = delete;
    LoopbackTileServer& operator=(const LoopbackTileServer&) = delete;

    // http://127.0.0.1:PORT/tiles/{z}/{x}/{y}.png
    QString urlTemplate() const;
    void setMode(Mode mode) { mode_ = mode; }
    // The start of an address RedirectAway sends the client to, e.g. another server's
    // "http://127.0.0.1:PORT".
    void setRedirectTarget(const QString& base) { redirectTarget_ = base.toLatin1(); }
    // "http://127.0.0.1:PORT"
    QString base() const;

    int requests() const { return paths_.size(); }
    QStringList paths() const { return paths_; }
    QList<QByteArray> userAgents() const { return userAgents_; }
    // The most requests ever received and not yet answered at one time.
    int mostOpen() const { return mostOpen_; }
    int held() const { return int(held_.size()); }
    // Bytes of body sent by EndlessBody and HugeLength, over all their replies.
    qint64 endlessBytesSent() const { return endlessSent_; }
    // Connections the client closed or that were lost.
    int closedConnections() const { return closed_; }
    void releaseOne();

    // The colour of tile z/x/y: its picture is all this colour.
    static QRgb colourOf(int zoom, int x, int y);
    static QByteArray png(int zoom, int x, int y);
    // The picture HugePicture serves: 4200 x 4200, every pixel of tile 1/0/0's colour.
    static QByteArray hugePng();

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        QString path;
    };

    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& path);
    void feedEndless(QTcpSocket* socket);

    QTcpServer server_;
    Mode mode_ = Mode::Tiles;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QStringList paths_;
    QList<QByteArray> userAgents_;
    std::deque<Held> held_;
    int open_ = 0;
    int mostOpen_ = 0;
    QByteArray redirectTarget_;
    qint64 endlessSent_ = 0;
    int closed_ = 0;
};

} // namespace kestrova::test
