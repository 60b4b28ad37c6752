// The timeline picture on its own, offscreen: where its bands and marks fall, drawn by the
// window's painter and written as SVG, what its SVG file says, how its texts are cut and
// wrapped, the names of the files, and the texts and marks the window shares with it.

#include "app/paintercanvas.h"
#include "picture/picturefile.h"
#include "picture/svgcanvas.h"
#include "picture/timelinepicture.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// At 30 frames a second 300 frames last exactly ten seconds, so the section bounds fall on whole
// seconds: frame 300 is 00:00:10, a time svgFile looks for, and the break at frame 700 is 23.3 s.
constexpr double fps = 30.0;

// 10 s of progressive, 10 s of interlaced and 10 s of telecined video with a break at 23.3 s,
// and the windows' figures as a timeline gives them
Insight threeSections()
{
    Insight insight;
    Timeline &t = insight.timeline;
    t.clock.fps = fps;
    t.windowFrames = 60;
    t.hopFrames = 15;
    t.analysedFrames = 900;
    t.segments = {{ScanType::Progressive, 0, 300}, {ScanType::Interlaced, 300, 600},
        {ScanType::Telecine, 600, 900}};
    t.cadenceBreaks = {700};
    // The 60 and 15 repeat windowFrames and hopFrames, so change them together. The last window
    // starts at 840 and ends at 900, the end of the analysed frames, which makes 57 windows.
    for (int first = 0; first + 60 <= 900; first += 15) {
        WindowFigures w;
        w.firstFrame = first;
        w.endFrame = first + 60;
        w.motion = 1.0;
        // A window takes its figures from the section its first frame lies in: the one from 585 to
        // 645 reaches into the telecine section but still gets a share of 0.0.
        w.telecineShare = first >= 600 ? 0.45 : 0.0;
        w.within = first < 300 ? 2.5 : 0.0;
        t.windows.append(w);
    }
    insight.summary = Summary::Mixed;
    insight.fieldOrder
        = fieldOrderFinding(FieldOrder::TopFirst, IdetSummary {{}, IdetCounts {500, 3, 2, 0}});
    // Exactly one warning, short enough for one line at a width of 1000: notesLeftOut counts on it
    // when it expects two lines less.
    insight.warnings = {{u"verdict"_s,
        u"The verdict says interlaced (2) for the whole file, but the timeline finds it mixed."_s}};
    return insight;
}

// Shared by the tests and constant; a test that needs other frames or no notes changes a copy.
const TimelineSubject subject {
    u"/media/tapes/wedding 1998.mpg"_s, u"interlaced (2)"_s, threeSections()};

// The 13 pixels match the size passed to DejaVuSansMetrics and SvgCanvas below, so both canvases
// lay out text of one size. A pixel size, unlike a point size, does not depend on the screen's
// resolution.
QFont pictureFont()
{
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(13);
    return font;
}

QColor colourOf(ScanType type)
{
    return qColorOf(scanTypeColour(type));
}

// The two canvases the picture is drawn on
enum class Canvas
{
    Painter,
    Svg
};

// The picture at a width, filling the image
QImage painted(const TimelineSubject &s, int width, Canvas canvas)
{
    if (canvas == Canvas::Svg) {
        // The height follows from the width and the subject, so it has to be known before the
        // canvas is made. Rounding up keeps a fraction of a pixel at the bottom from being cut
        // off.
        const int height = int(std::ceil(timelineHeight(DejaVuSansMetrics(13), width, s)));
        SvgCanvas svg(width, height, 13, s.source, QString());
        paintTimeline(svg, QRectF(0, 0, width, height), s);
        QSvgRenderer renderer(svg.document());
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage holds undefined pixels; without the fill the searches for colours could
        // meet chance matches.
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }
    // Measuring text needs a paint device before the height is known, so an image one pixel high
    // stands in for it and is replaced once the height is found.
    QImage image(width, 1, QImage::Format_RGB32);
    const int height
        = int(std::ceil(timelineHeight(FontTextMetrics(pictureFont(), &image), width, s)));
    image = QImage(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(pictureFont());
    PainterCanvas painterCanvas(painter);
    paintTimeline(painterCanvas, QRectF(image.rect()), s);
    return image;
}

// Every character one pixel wide, a line ten pixels high: cuts and breaks can be counted
class CharacterMetrics : public TextMetrics
{
public:
    // Counts UTF-16 units, not visible characters, so a surrogate pair is two pixels wide.
    qreal advance(const QString &text, bool bold) const override
    {
        return text.size() * (bold ? 2.0 : 1.0);
    }
    qreal ascent() const override { return 8.0; }
    qreal descent() const override { return 2.0; }
};

// The first row, from the top, where the colour is met; -1 if nowhere
int rowWith(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return y;
        }
    }
    return -1;
}

// The columns of a row where the colour runs, as [first, end)
std::pair<int, int> runOf(const QImage &image, int y, const QColor &colour)
{
    int first = -1, end = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == colour) {
            if (first < 0)
                first = x;
            end = x + 1;
        }
    }
    return {first, end};
}

} // namespace

// Lets the data tables carry these types as columns. The macros specialise a Qt template, so they
// must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Canvas)
Q_DECLARE_METATYPE(ScanType)
Q_DECLARE_METATYPE(Elision)

class TimelinePictureTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a test slot once for each row added by the slot of the same name ending in
    // _data, so the two names have to be kept alike.
    void bandsAndBreaksWhereTheFramesAre_data();
    void bandsAndBreaksWhereTheFramesAre();
    void denseBreaksLeaveTheBandVisible_data();
    void denseBreaksLeaveTheBandVisible();
    void elided_data();
    void elided();
    void wrapped_data();
    void wrapped();
    void svgMetricsAreTheFont_data();
    void svgMetricsAreTheFont();
    void svgFile();
    void notesLeftOut();
    void fileThatCannotBeWritten();
    void fileNames_data();
    void fileNames();
    void oneNameInTwoFolders();
    void fieldOrderLine_data();
    void fieldOrderLine();
    void summaryMark_data();
    void summaryMark();
    void labelsStandOut_data();
    void labelsStandOut();
};

void TimelinePictureTest::bandsAndBreaksWhereTheFramesAre_data()
{
    QTest::addColumn<Canvas>("canvas");
    QTest::addColumn<int>("width");

    // 1000 is the width of the written file, as svgFile checks.
    QTest::newRow("painter, a file's width") << Canvas::Painter << 1000;
    QTest::newRow("painter, a narrow window") << Canvas::Painter << 420;
    QTest::newRow("SVG, a file's width") << Canvas::Svg << 1000;
    QTest::newRow("SVG, narrow") << Canvas::Svg << 420;
}

// The bands share the strip as the segments share the frames, in order, and the break's mark
// stands at its frame; at any width
void TimelinePictureTest::bandsAndBreaksWhereTheFramesAre()
{
    QFETCH(Canvas, canvas);
    QFETCH(int, width);
    const QImage image = painted(subject, width, canvas);

    const QColor progressive = colourOf(ScanType::Progressive);
    const QColor interlaced = colourOf(ScanType::Interlaced);
    const QColor telecine = colourOf(ScanType::Telecine);
    // Through the strip's bottom part, below its labels
    const int top = rowWith(image, progressive);
    QVERIFY(top >= 0);
    // The break's mark is looked for in this same row, so the row must be one that both the bands
    // and the mark cross.
    const int y = top + 3;
    const auto [p0, p1] = runOf(image, y, progressive);
    const auto [i0, i1] = runOf(image, y, interlaced);
    const auto [t0, t1] = runOf(image, y, telecine);
    // Has to come before the positions are used: a missing band's -1 would otherwise go into the
    // sums below as if it were a column.
    QVERIFY2(p0 >= 0 && i0 >= 0 && t0 >= 0, "a band is missing");
    QVERIFY2(p1 <= i0 && i1 <= t0, "the bands are out of order");
    // From the first band's start to the last band's end, the strip stands for all 900 frames.
    const double strip = t1 - p0;
    // Frame 300 has to begin a third of the way along and frame 600 two thirds, give or take a
    // hundredth of the strip: on a strip of 900 pixels, columns 300 and 600, each within 9.
    for (const auto &[end, frame] : {std::pair {i0, 300}, std::pair {t0, 600}}) {
        QVERIFY2(std::abs((end - p0) / strip - frame / 900.0) < 0.01,
            qPrintable(
                u"the band of frame %1 begins at %2 of %3"_s.arg(frame).arg(end - p0).arg(strip)));
    }
    // On a strip of 900 pixels this is 700 columns from its start. The loop also looks one column
    // to either side, as the painter may round the other way.
    const int breakX = p0 + int(std::lround(strip * 700 / 900));
    bool marked = false;
    for (int x = breakX - 1; x <= breakX + 1; ++x)
        marked = marked || image.pixelColor(x, y).lightness() < 80;
    QVERIFY2(marked, "no break mark at frame 700");
    // Nothing drawn beyond the picture's area: its right column stays white
    for (int row = 0; row < image.height(); ++row)
        QCOMPARE(image.pixelColor(image.width() - 1, row), QColor(Qt::white));
}

void TimelinePictureTest::denseBreaksLeaveTheBandVisible_data()
{
    QTest::addColumn<Canvas>("canvas");

    QTest::newRow("painter") << Canvas::Painter;
    QTest::newRow("SVG") << Canvas::Svg;
}

// Two hours of telecine with a break every second (a cut-up broadcast): the marks merge, and the
// band with its label stays to be seen below them
void TimelinePictureTest::denseBreaksLeaveTheBandVisible()
{
    QFETCH(Canvas, canvas);
    TimelineSubject film = subject;
    Timeline &t = film.insight.timeline;
    t.analysedFrames = 216000;
    t.segments = {{ScanType::Telecine, 0, 216000}};
    // The old windows describe the 900 frames of the shared subject and would not fit the new
    // length.
    t.windows.clear();
    t.cadenceBreaks.clear();
    // Breaks at frames 30 to 215970, 7199 in all: more than seven to each of the picture's 1000
    // columns, so no gaps can remain between the marks.
    for (int frame = 30; frame < 216000; frame += 30)
        t.cadenceBreaks.append(frame);
    const QImage image = painted(film, 1000, canvas);

    const QColor telecine = colourOf(ScanType::Telecine);
    const int top = rowWith(image, telecine);
    QVERIFY(top >= 0);
    const qreal stripHeight = 2.2 * QFontMetricsF(pictureFont()).height();
    const int y = top + int(stripHeight * 0.6);
    const auto [first, end] = runOf(image, y, telecine);
    // Counted pixel by pixel, since runOf would report a band broken up by marks as one whole run.
    // If the colour is missing from the row, 0 > 0 is false and the check still fails.
    int banded = 0;
    for (int x = first; x < end; ++x)
        banded += image.pixelColor(x, y) == telecine;
    QVERIFY2(banded > 0.9 * (end - first), qPrintable(u"%1 of %2"_s.arg(banded).arg(end - first)));
}

// The file is valid SVG of the picture's width that holds its title's texts
void TimelinePictureTest::svgFile()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"picture.svg"_s);
    // An empty string means the file was written; otherwise it holds the error, as
    // fileThatCannotBeWritten expects.
    QCOMPARE(writeTimelinePicture(file, subject), QString());

    QSvgRenderer svg(file);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox().width(), 1000);
    QFile text(file);
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(text.readAll());
    // Searched for in the raw markup, so each text has to stand in the file unbroken, and none may
    // hold a character that XML escapes. Only the warning's beginning is asked for.
    for (const QString &expected : {u"wedding 1998.mpg"_s, u"verdict: interlaced (2)"_s,
             u"timeline: mixed"_s, u"field order: declared top-first, content top-first"_s,
             u"warning: The verdict says interlaced (2)"_s, u"00:00:10"_s})
        QVERIFY2(contents.contains(expected), qPrintable(expected));

    // The file is also drawn from disk, as a valid document could still show no bands.
    QImage rendered(svg.viewBox().size(), QImage::Format_RGB32);
    rendered.fill(Qt::white);
    QPainter painter(&rendered);
    svg.render(&painter);
    painter.end();
    for (const ScanType type : {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine})
        QVERIFY2(rowWith(rendered, colourOf(type)) >= 0, qPrintable(scanTypeName(type)));
}

void TimelinePictureTest::elided_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Elision>("where");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("shown");

    // Eight characters in a width of eight: a text that fills the width exactly is not cut.
    QTest::newRow("fits") << u"clip.mpg"_s << Elision::Middle << 8.0 << false << u"clip.mpg"_s;
    QTest::newRow("cut at its end")
        << u"verdict: interlaced"_s << Elision::Right << 8.0 << false << u"verdict\u2026"_s;
    // The ellipsis takes one of the nine pixels, and the other eight are shared evenly, four to
    // each end.
    QTest::newRow("cut in its middle, both ends kept")
        << u"wedding-1998.mpg"_s << Elision::Middle << 9.0 << false << u"wedd\u2026.mpg"_s;
    // At two pixels a character only four fit in eight: three letters and the ellipsis.
    QTest::newRow("bold is wider")
        << u"abcdefgh"_s << Elision::Right << 8.0 << true << u"abc\u2026"_s;
    // U+1F3AC, a clapper board: two UTF-16 units that must not be parted
    QTest::newRow("a surrogate pair stays whole")
        << u"ab\U0001F3ACcd"_s << Elision::Right << 4.0 << false << u"ab\u2026"_s;
    // The ellipsis is the least that is returned, even where it is itself wider than the room.
    QTest::newRow("nothing fits") << u"abc"_s << Elision::Right << 0.5 << false << u"\u2026"_s;
}

void TimelinePictureTest::elided()
{
    QFETCH(QString, text);
    QFETCH(Elision, where);
    QFETCH(qreal, width);
    QFETCH(bool, bold);
    QFETCH(QString, shown);
    // In the surrogate pair's row, four units would hold "ab", half the pair and the ellipsis. The
    // half has to go too, so the result is one unit shorter than the room allows.
    QCOMPARE(elidedText(CharacterMetrics(), text, where, width, bold), shown);
}

void TimelinePictureTest::wrapped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("one line") << u"no warnings"_s << 20.0 << QStringList {u"no warnings"_s};
    // "the verdict" takes 11 of 12, but "says interlaced" would take 15, so each of those words
    // gets its own line.
    QTest::newRow("at blanks") << u"the verdict says interlaced"_s << 12.0
                               << QStringList {u"the verdict"_s, u"says"_s, u"interlaced"_s};
    // The path of 23 characters starts on a new line and is broken at 10 and 20. Its last piece,
    // "mpg", still shares its line with the word that follows.
    QTest::newRow("a word longer than a line is broken")
        << u"see /media/archive/tape.mpg now"_s << 10.0
        << QStringList {u"see"_s, u"/media/arc"_s, u"hive/tape."_s, u"mpg now"_s};
    // An empty text gives one empty line, not an empty list.
    QTest::newRow("empty") << QString() << 10.0 << QStringList {QString()};
}

void TimelinePictureTest::wrapped()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(QStringList, lines);
    const QStringList got = wrappedLines(CharacterMetrics(), text, width);
    // The size of a line can stand for its width here only because each UTF-16 unit is one pixel
    // wide in regular type.
    QCOMPARE(got, lines);
    for (const QString &line : got)
        QVERIFY2(line.size() <= width, qPrintable(line));
}

void TimelinePictureTest::svgMetricsAreTheFont_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");

    QTest::newRow("a title") << u"wedding 1998.mpg  \u2014  verdict: interlaced (2)"_s << false;
    QTest::newRow("a bold name") << u"Tape_07 (Final) [PAL].mkv"_s << true;
    QString ascii;
    // 0x20 to 0x7e, the 95 printable characters; 0x7f is a control character and is left out.
    for (char16_t c = 0x20; c < 0x7f; ++c)
        ascii += QChar(c);
    QTest::newRow("every ASCII character") << ascii << false;
    QTest::newRow("every ASCII character, bold") << ascii << true;
}

// The SVG is laid out with DejaVu Sans's own widths: as wide as Qt sets the font unkerned (a
// viewer's kerning only narrows a text)
void TimelinePictureTest::svgMetricsAreTheFont()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFont font(u"DejaVu Sans"_s);
    // Ten times the picture's size, so that rounding to parts of a pixel weighs little against the
    // half percent allowed.
    font.setPixelSize(130);
    // Hinting could move the widths to whole pixels, away from the font's own.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    // Qt silently takes another font when the family is missing, and QFontInfo tells which one it
    // really uses. Comparing against a substitute would fail for no fault of the metrics.
    if (QFontInfo(font).family() != u"DejaVu Sans"_s)
        QSKIP("DejaVu Sans is not installed (Debian's fonts-dejavu-core)");
    font.setBold(bold);
    const qreal qt = QFontMetricsF(font).horizontalAdvance(text);
    const qreal svg = DejaVuSansMetrics(130).advance(text, bold);
    QVERIFY2(std::abs(svg - qt) <= 0.005 * qt, qPrintable(u"%1 against %2"_s.arg(svg).arg(qt)));
    QVERIFY(std::abs(DejaVuSansMetrics(130).ascent() - QFontMetricsF(font).ascent()) < 1.5);
}

// Where the field order and the warnings stand beside the picture, it leaves them out and is
// shorter by their lines; the title stays
void TimelinePictureTest::notesLeftOut()
{
    TimelineSubject bare = subject;
    bare.notes = false;
    const DejaVuSansMetrics metrics(13);
    const qreal full = timelineHeight(metrics, 1000, subject);
    const qreal shorter = timelineHeight(metrics, 1000, bare);
    // Two lines: the field order's and that of the single warning, which does not wrap at this
    // width.
    QCOMPARE(full - shorter, 2 * metrics.lineHeight());
    // Cutting off the fraction does no harm here, since only the document's texts are looked at,
    // not its pixels.
    SvgCanvas svg(1000, int(shorter), 13, bare.source, QString());
    paintTimeline(svg, QRectF(0, 0, 1000, shorter), bare);
    const QString contents = QString::fromUtf8(svg.document());
    QVERIFY(contents.contains(u"verdict: interlaced (2)"_s));
    QVERIFY(!contents.contains(u"field order"_s));
    QVERIFY(!contents.contains(u"warning"_s));
}

void TimelinePictureTest::fileThatCannotBeWritten()
{
    QTemporaryDir folder;
    // A folder of the file's name cannot be opened for writing, whatever rights the user running
    // the test has. The second case asks for a folder that does not exist.
    QVERIFY(QDir(folder.path()).mkdir(u"taken.svg"_s));
    QVERIFY(!writeTimelinePicture(folder.filePath(u"taken.svg"_s), subject).isEmpty());
    QVERIFY(!writeTimelinePicture(folder.filePath(u"missing/picture.svg"_s), subject).isEmpty());
}

void TimelinePictureTest::fileNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name"); // before the hash

    QTest::newRow("a plain name") << u"/media/tapes/clip.mpg"_s << u"clip.mpg"_s;
    // Each character outside the allowed set becomes one underscore, and neighbours are not
    // merged: the blank and the bracket before the 1 give two.
    QTest::newRow("blanks, brackets, accents, quotes")
        << u"/media/my clip (1) caf\u00e9's.mkv"_s << u"my_clip__1__caf__s.mkv"_s;
    // A leading dot or dash is kept and gets an underscore put before it, unlike the characters
    // that are replaced.
    QTest::newRow("a hidden file") << u"/media/.hidden.mpg"_s << u"_.hidden.mpg"_s;
    QTest::newRow("a name that reads as an option") << u"/media/-x.mpg"_s << u"_-x.mpg"_s;
    QTest::newRow("a line end and a slash-free path") << u"a\nb.mpg"_s << u"a_b.mpg"_s;
    QTest::newRow("a name too long for a file")
        << u"/m/"_s + QString(300, u'n') << QString(100, u'n');
}

void TimelinePictureTest::fileNames()
{
    QFETCH(QString, source);
    QFETCH(QString, name);

    const QString file = pictureFileName(source);
    QVERIFY2(QRegularExpression(u"^[A-Za-z0-9._-]+$"_s).match(file).hasMatch(), qPrintable(file));
    // The name is escaped because its dots would otherwise match any character. After it come a
    // dash, eight hexadecimal digits and the suffix.
    QVERIFY2(
        QRegularExpression(u"^"_s + QRegularExpression::escape(name) + u"-[0-9a-f]{8}\\.svg$"_s)
            .match(file)
            .hasMatch(),
        qPrintable(file));
}

// Sources of one name in two folders get two names; one file reached by two paths, one
void TimelinePictureTest::oneNameInTwoFolders()
{
    // The readable part is clip.mpg for both, so the hash has to take in the folder. In the second
    // check the relative path has to give the same hash as its absolute form.
    QVERIFY(pictureFileName(u"/media/a/clip.mpg"_s) != pictureFileName(u"/media/b/clip.mpg"_s));
    QCOMPARE(
        pictureFileName(u"clip.mpg"_s), pictureFileName(QDir::current().filePath(u"clip.mpg"_s)));
}

void TimelinePictureTest::fieldOrderLine_data()
{
    QTest::addColumn<FieldOrderFinding>("finding");
    QTest::addColumn<QString>("line");

    // The second count, 400, outweighs the first, so the content is bottom-first; in threeSections
    // the first count, 500, leads and makes it top-first.
    QTest::newRow("idet told") << fieldOrderFinding(
        FieldOrder::BottomFirst, IdetSummary {{}, IdetCounts {2, 400, 9, 0}})
                               << u"field order: declared bottom-first, content bottom-first"_s;
    // An empty summary is not the same as none: here FFmpeg is there but gave no counts, while
    // std::nullopt in the next row means it was not found.
    QTest::newRow("idet gave no counts") << fieldOrderFinding(std::nullopt, IdetSummary {})
                                         << u"field order: declared unknown, content unknown"_s;
    QTest::newRow("no FFmpeg") << fieldOrderFinding(std::nullopt, std::nullopt)
                               << u"field order unknown (FFmpeg not found)"_s;
    // Starts as the finding for a missing FFmpeg; with its evidence replaced, the line has to give
    // that reason after a colon instead.
    FieldOrderFinding late = fieldOrderFinding(std::nullopt, std::nullopt);
    late.evidence = u"FFmpeg had not finished"_s;
    QTest::newRow("FFmpeg given up on")
        << late << u"field order unknown: FFmpeg had not finished"_s;
}

void TimelinePictureTest::fieldOrderLine()
{
    QFETCH(FieldOrderFinding, finding);
    QFETCH(QString, line);
    // The leading :: is needed because this test's own name hides the function under test.
    QCOMPARE(::fieldOrderLine(finding), line);
}

void TimelinePictureTest::summaryMark_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");

    const auto colour = [](ScanType type) { return colourOf(type); };
    for (const ScanType type : {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine,
             ScanType::Irregular, ScanType::Undetermined, ScanType::NoMotion}) {
        // The name goes in as an argument, since addRow reads its first parameter as a printf
        // format.
        QTest::addRow("%s", qPrintable(scanTypeName(type)))
            << scanTypeName(type) << colour(type) << colour(type);
    }
    // Has no scan type of its own and shares the colour of NoMotion.
    QTest::newRow("too-short") << u"too-short"_s << colour(ScanType::NoMotion)
                               << colour(ScanType::NoMotion);
    // The left end shows the first section's colour and the right end the last one's; the
    // interlaced section between them is not probed.
    QTest::newRow("mixed: its sections side by side")
        << u"mixed"_s << colour(ScanType::Progressive) << colour(ScanType::Telecine);
}

// The row's mark shows the answer's family
void TimelinePictureTest::summaryMark()
{
    QFETCH(QString, summary);
    QFETCH(QColor, left);
    QFETCH(QColor, right);

    Insight insight = threeSections();
    const std::optional<Summary> family = summaryNamed(summary);
    QVERIFY(family);
    // Only the answer's family changes, while insight.summary stays mixed and the timeline keeps
    // its three sections. A mark that followed the summary would show two colours in the rows for
    // a single type.
    insight.answer.family = *family;
    QImage mark(30, 10, QImage::Format_RGB32);
    mark.fill(Qt::white);
    QPainter painter(&mark);
    {
        // The canvas draws through the painter, so its scope closes before the painter ends; the
        // pixels are read only after that.
        PainterCanvas canvas(painter);
        paintSummaryMark(canvas, QRectF(mark.rect()), insight);
    }
    painter.end();
    // Columns 3 and 26 lie equally far from the two ends of the 30 pixels, inside the outline and
    // halfway down.
    QCOMPARE(mark.pixelColor(3, 5), left);
    QCOMPARE(mark.pixelColor(26, 5), right);
    QVERIFY(mark.pixelColor(0, 0).lightness() < 128); // an outline keeps light marks visible
}

void TimelinePictureTest::labelsStandOut_data()
{
    QTest::addColumn<ScanType>("type");
    for (const ScanType type : {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine,
             ScanType::Irregular, ScanType::NoMotion, ScanType::Undetermined})
        QTest::addRow("%s", qPrintable(scanTypeName(type))) << type;
}

// A band's label reaches the contrast text needs, on every type's colour
void TimelinePictureTest::labelsStandOut()
{
    QFETCH(ScanType, type);
    const Rgb band = scanTypeColour(type);
    const double contrast = contrastRatio(labelColourOn(band), band);
    // 4.5:1 is the least contrast WCAG asks for with text of normal size. The message gives the
    // ratio reached, to two decimals.
    QVERIFY2(contrast >= 4.5, qPrintable(u"%1:1"_s.arg(contrast, 0, 'f', 2)));
}

QTEST_MAIN(TimelinePictureTest)
#include "tst_timelinepicture.moc"
