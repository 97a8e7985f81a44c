// Build tool: renders an SVG drawing into a PNG of a given size. The drawing keeps its
// aspect ratio and is centred on a transparent canvas, so a label that stretches the
// image to its own shape (the splash and About logos) does not distort the drawing as
// long as the canvas has the label's shape.
//
// Usage: RenderSvg <input.svg> <output.png> <width> <height> [<x> <y> <w> <h>]
// The optional rectangle picks a part of the drawing (in its own coordinates) to render,
// for instance the square mark alone for the application icon.

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

namespace {

bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

int usage() {
    std::fprintf(stderr, "usage: RenderSvg <input.svg> <output.png> <width> <height> "
                         "[<x> <y> <w> <h>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 9)
        return usage();

    double width = 0, height = 0;
    // Written so that NaN fails too.
    if (!parseNumber(argv[3], width) || !parseNumber(argv[4], height)
        || !(width >= 1 && width <= 4096) || !(height >= 1 && height <= 4096))
        return usage();

    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "RenderSvg: cannot read %s\n", argv[1]);
        return 1;
    }
    if (argc == 9) {
        double part[4];
        for (int i = 0; i < 4; ++i)
            if (!parseNumber(argv[5 + i], part[i]))
                return usage();
        if (!(part[2] > 0 && part[3] > 0))
            return usage();
        renderer.setViewBox(QRectF(part[0], part[1], part[2], part[3]));
    }

    const QRectF source = renderer.viewBoxF();
    const double scale = qMin(width / source.width(), height / source.height());
    const QSizeF drawn(source.width() * scale, source.height() * scale);
    const QRectF target(QPointF((width - drawn.width()) / 2, (height - drawn.height()) / 2),
                        drawn);

    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, target);
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "RenderSvg: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
