/*
 * Answers HTTP tile requests on a loopback port with generated pictures, or with the faulty
 * replies the current mode asks for. Each accepted socket feeds read(), which gathers bytes until
 * a request head is complete, logs it and either answers, holds or ignores it. A held request
 * reaches answer() later, through releaseOne(). The work runs in socket and timer signals, so the
 * thread that owns the server needs a running event loop.
 */
#include "LoopbackTileServer.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace kestrova::test {

namespace {

// Trickle's pace: a tile of a few hundred bytes takes many seconds.
constexpr int trickleIntervalMs = 50;

} // namespace

LoopbackTileServer::LoopbackTileServer() {
    // Port 0 lets the system pick a free port, which base() reads back, so several servers can run
    // side by side.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the loopback tile server cannot listen");
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
}

LoopbackTileServer::~LoopbackTileServer() {
    // The sockets go first: closing them announces it to handlers that use the members.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) {
        // server_ is the first member and so is destroyed last: sockets left to it would emit
        // disconnected() after buffers_ is gone.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        delete socket;
    }
    server_.close();
}

QString LoopbackTileServer::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

QString LoopbackTileServer::urlTemplate() const {
    return base() + QStringLiteral("/tiles/{z}/{x}/{y}.png");
}

QRgb LoopbackTileServer::colourOf(int zoom, int x, int y) {
    // Tile 17/300/5 gives (170, 44, 5). Columns or rows 256 apart share a colour.
    return qRgb(zoom * 10 % 256, x % 256, y % 256);
}

QByteArray LoopbackTileServer::png(int zoom, int x, int y) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colourOf(zoom, x, y));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray LoopbackTileServer::hugePng() {
    // Grey levels keep the test's own picture at 17 MB; decoded for drawing it takes four
    // bytes a pixel, more than the whole memory cache of tiles.
    static const QByteArray bytes = [] {
        QImage image(4200, 4200, QImage::Format_Grayscale8);
        // The colour (10, 0, 0) weighs in as 10 * 11 / 32 = 3, so every pixel is grey level 3.
        image.fill(qGray(colourOf(1, 0, 0)));
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return out;
    }();
    return bytes;
}

void LoopbackTileServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        // deleteLater() because the socket is still emitting this signal. Its deletion also nulls
        // the QPointer of any request still held for it.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            ++closed_;
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackTileServer::read(QTcpSocket* socket) {
    // A request may arrive in pieces, or several in one read, so the unfinished tail waits here
    // for the next readyRead.
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    // GET requests have no body: each ends with its empty line.
    for (int end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() drops.
        // value() gives an empty array for a missing part, so a malformed request line becomes an
        // empty path and not a crash.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QString path = QString::fromLatin1(requestLine.value(1));
        QByteArray agent;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("user-agent:"))
                agent = line.mid(11).trimmed();
        paths_ << path;
        userAgents_ << agent;
        // Counted before the mode is looked at, so even a request answered at once raises the peak
        // to 1.
        ++open_;
        mostOpen_ = std::max(mostOpen_, open_);
        switch (mode_) {
        case Mode::Hold:
            held_.push_back({socket, path});
            break;
        case Mode::Silent:
            break;
        default:
            answer(socket, path);
            break;
        }
    }
}

void LoopbackTileServer::releaseOne() {
    if (held_.empty())
        return;
    const Held next = held_.front();
    held_.pop_front();
    // The reply follows the mode set now, not the one at arrival; if that is still Hold, the
    // ordinary tile is sent.
    if (next.socket)
        answer(next.socket, next.path);
}

void LoopbackTileServer::answer(QTcpSocket* socket, const QString& path) {
    // A request stops being open when its reply begins, so trickled and endless bodies do not
    // count while they run.
    --open_;
    if (mode_ == Mode::NotHttp) {
        socket->write("this is no reply at all\r\n\r\n");
        // Closes only after the pending bytes have been written.
        socket->disconnectFromHost();
        return;
    }
    static const QRegularExpression tilePath(
        QStringLiteral("^(/moved)?/tiles/(\\d+)/(\\d+)/(\\d+)\\.png$"));
    const QRegularExpressionMatch match = tilePath.match(path);
    // A path under /moved skips the redirect below, otherwise RedirectHere would loop:
    // /tiles/3/4/5.png goes to /moved/tiles/3/4/5.png, which gets the picture of 3/4/5.
    const bool moved = match.hasMatch() && !match.captured(1).isEmpty();
    if (!moved && (mode_ == Mode::EndlessBody || mode_ == Mode::HugeLength)) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" +
                      QByteArray(mode_ == Mode::HugeLength ? "Content-Length: 300000000\r\n"
                                                           : "Connection: close\r\n") +
                      "\r\n");
        // Written as the client takes it, as a real stream would be.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                         [this, socket] { feedEndless(socket); });
        feedEndless(socket);
        return;
    }
    if (!moved && (mode_ == Mode::RedirectAway || mode_ == Mode::RedirectHere)) {
        const QByteArray target = mode_ == Mode::RedirectAway ? redirectTarget_ + path.toLatin1()
                                                              : "/moved" + path.toLatin1();
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + target +
                      "\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n");
        return;
    }
    QByteArray status = "200 OK";
    QByteArray type = "image/png";
    QByteArray body;
    // A path that is no tile gets 404 in whichever mode comes this far.
    if (mode_ == Mode::NotFound || !match.hasMatch()) {
        status = "404 Not Found";
        type = "text/plain";
        body = "no such tile";
    } else if (mode_ == Mode::NotAnImage) {
        type = "text/plain";
        body = "this is not a picture";
    } else if (mode_ == Mode::HugePicture) {
        body = hugePng();
    } else {
        body = png(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    }
    // The cache headers, 604800 seconds or seven days, go out with the 404 and the text reply too.
    const QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                            "\r\nContent-Length: " + QByteArray::number(body.size()) +
                            "\r\nCache-Control: public, max-age=604800\r\nConnection: "
                            "keep-alive\r\n\r\n";
    if (mode_ != Mode::Trickle) {
        socket->write(head + body);
        return;
    }
    socket->write(head);
    // As the socket's child the timer dies with it, so a client that leaves ends the trickle.
    auto* timer = new QTimer(socket);
    // Shared because the lambda's own captures are const; the count has to survive from tick to
    // tick.
    auto sent = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
        socket->write(body.mid(*sent, 1));
        // A body of 300 bytes takes 300 ticks, about 15 seconds.
        if (++*sent >= body.size())
            timer->stop();
    });
    timer->start(trickleIntervalMs);
}

void LoopbackTileServer::feedEndless(QTcpSocket* socket) {
    static const QByteArray chunk(64 * 1024, 'x');
    // Tops the queue up to 4 * 65536 = 262144 bytes and returns; bytesWritten calls again as it
    // drains. Without the limit the loop would fill memory while the client stayed connected.
    while (socket->state() == QAbstractSocket::ConnectedState &&
           socket->bytesToWrite() < 4 * chunk.size()) {
        socket->write(chunk);
        endlessSent_ += chunk.size();
    }
}

} // namespace kestrova::test
