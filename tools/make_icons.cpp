// Build-time tool: writes the window icon as PNG files for the desktop's icon
// theme, enlarged pixel by pixel so the letters stay crisp.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icons ICON.xpm OUTDIR SIZE...\n");
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        std::fprintf(stderr, "make_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        // Whole multiples only: nearest-neighbour at any other ratio would
        // make some pixel rows thicker than others.
        if (size <= 0 || size % icon.width() != 0) {
            std::fprintf(stderr, "make_icons: %s is not a multiple of %d\n", argv[i], icon.width());
            return 1;
        }
        const QImage scaled = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QString file = out.filePath(QStringLiteral("zumu-%1.png").arg(size));
        if (!scaled.save(file, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
