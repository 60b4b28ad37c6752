// Gathering sources: the folder walk against Qt's own directory iterator, and names that are no
// UTF-8, which Qt cannot carry and which must neither vanish nor merge.

#include "run/sourcepaths.h"
#include "standin.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// The walk as QDirIterator with subfolders and its default filter gives it, folders left out
QStringList iteratorFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isDir())
            files.append(path);
    }
    return files;
}

#ifdef Q_OS_UNIX
bool makeRaw(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
    return fd >= 0 && ::close(fd) == 0;
}

QByteArray linkTarget(const QString &link)
{
    QByteArray target(4096, '\0');
    const ssize_t size = ::readlink(QFile::encodeName(link).constData(), target.data(), 4096);
    return size < 0 ? QByteArray() : target.first(size);
}
#endif

} // namespace

class SourcePathsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void walkAsQtIteratesWithUtf8Names_data();
    void walkAsQtIteratesWithUtf8Names();
    void namesThatAreNoUtf8();
    void droppedUrlOfANameThatIsNoUtf8();
    void escapedFileName_data();
    void escapedFileName();

private:
    QTemporaryDir m_tree;
};

void SourcePathsTest::initTestCase()
{
    QVERIFY(m_tree.isValid());
    const QDir tree(m_tree.path());
    for (const char *name : {"a.mpg", "sub/b.mkv", "sub/deeper/c.avi", "Ärger – 日本.mpg",
             ".hidden.mpg", ".cache/d.mpg", "sub/with blank.ts"})
        writeFile(tree.filePath(QString::fromUtf8(name)));
    QVERIFY(tree.mkpath(u"empty"_s));
#ifdef Q_OS_UNIX
    QVERIFY(QFile::link(u"a.mpg"_s, tree.filePath(u"link to a.mpg"_s)));
    QVERIFY(QFile::link(u"sub"_s, tree.filePath(u"link to sub"_s)));
    QVERIFY(QFile::link(u"nothing"_s, tree.filePath(u"broken.mpg"_s)));
    QCOMPARE(::mkfifo(QFile::encodeName(tree.filePath(u"pipe.mpg"_s)).constData(), 0600), 0);
#endif
}

void SourcePathsTest::walkAsQtIteratesWithUtf8Names_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files"); // below the folder, in the walk's order
    // Each folder's entries by their bytes ("Ä" is two bytes above every ASCII letter), a
    // subfolder's files where it stands; the link to a file is a file, the link to a folder is
    // not followed, the broken link is left out, the FIFO is given so that it is told why
    const QStringList below {u"sub/b.mkv"_s, u"sub/deeper/c.avi"_s, u"sub/with blank.ts"_s};
#ifdef Q_OS_UNIX
    const QStringList whole = QStringList {u"a.mpg"_s, u"link to a.mpg"_s, u"pipe.mpg"_s} + below
        + QStringList {u"Ärger – 日本.mpg"_s};
#else
    // Windows has no such links (QFile::link makes shortcuts) and no FIFOs
    const QStringList whole
        = QStringList {u"a.mpg"_s} + below + QStringList {u"Ärger – 日本.mpg"_s};
#endif
    QTest::newRow("absolute") << m_tree.path() << whole;
    QTest::newRow("trailing slash") << m_tree.path() + u'/' << whole;
    QTest::newRow("a folder below") << m_tree.filePath(u"sub"_s) << below;
    QTest::newRow("empty folder") << m_tree.filePath(u"empty"_s) << QStringList {};
}

// Where every name is UTF-8, the walk gives the files the iterator gives and the FIFO, sorted
// by name within each folder, so that every machine lists a folder in one order
void SourcePathsTest::walkAsQtIteratesWithUtf8Names()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    bool readable = false;
    const QStringList walked = filesBelow(folder, &readable);
    QStringList expected;
    for (const QString &file : files)
        expected.append(QDir::cleanPath(m_tree.filePath(file)));
    QStringList cleaned;
    for (const QString &file : walked)
        cleaned.append(QDir::cleanPath(file));
    QCOMPARE(cleaned, expected);
    QVERIFY(readable);
    const QStringList iterated = iteratorFiles(folder);
    for (const QString &file : walked) {
        if (!file.endsWith(u"pipe.mpg"_s))
            QVERIFY2(iterated.contains(file), qPrintable(file));
    }

    QVERIFY(filesBelow(m_tree.filePath(u"no such folder"_s), &readable).isEmpty());
    QVERIFY(!readable);
}

// Qt's iterator leaves such names out without a word; the walk gives each one a path of its own
// that reaches the file
void SourcePathsTest::namesThatAreNoUtf8()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows names are UTF-16: Qt carries every one");
#else
    QTemporaryDir folder;
    const QByteArray raw = QFile::encodeName(folder.path());
    const QByteArray latin1 = raw + "/caf\xe9.mpg";
    const QByteArray other = raw + "/caf\xe8.mpg";
    QVERIFY(makeRaw(latin1));
    QVERIFY(makeRaw(other));
    writeFile(folder.filePath(u"plain.mpg"_s));
    QCOMPARE(iteratorFiles(folder.path()), QStringList {folder.filePath(u"plain.mpg"_s)});

    QStringList files = filesBelow(folder.path());
    QCOMPARE(files.size(), 3);
    QVERIFY(files.removeOne(folder.filePath(u"plain.mpg"_s)));
    files.sort();
    QCOMPARE(files.at(0), QFileInfo(files.at(0)).path() + u"/caf\\xE8.mpg"_s);
    QCOMPARE(files.at(1), QFileInfo(files.at(1)).path() + u"/caf\\xE9.mpg"_s);
    QVERIFY2(files.at(1).endsWith(folder.path() + u"/caf\\xE9.mpg"_s), qPrintable(files.at(1)));
    QCOMPARE(linkTarget(files.at(0)), other);
    QCOMPARE(linkTarget(files.at(1)), latin1);
    QVERIFY(QFileInfo(files.at(1)).isFile());

    // The same name reached again keeps its path, so a source is listed once
    QCOMPARE(carriedPath(latin1), files.at(1));
    // A name Qt carries is itself
    QCOMPARE(carriedPath(QFile::encodeName(folder.filePath(u"plain.mpg"_s))),
        folder.filePath(u"plain.mpg"_s));
#endif
}

void SourcePathsTest::droppedUrlOfANameThatIsNoUtf8()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows names are UTF-16: Qt carries every one");
#else
    QTemporaryDir folder;
    const QByteArray raw = QFile::encodeName(folder.path()) + "/Fran\xe7ois.mkv";
    QVERIFY(makeRaw(raw));
    const QUrl url
        = QUrl::fromEncoded(QUrl::fromLocalFile(folder.path()).toEncoded() + "/Fran%E7ois.mkv");
    const QString path = sourcePathOf(url);
    QVERIFY2(path.endsWith(folder.path() + u"/Fran\\xE7ois.mkv"_s), qPrintable(path));
    QCOMPARE(linkTarget(path), raw);
    // Other URLs as before
    QCOMPARE(sourcePathOf(QUrl::fromLocalFile(u"/clips/a b.mkv "_s)), u"/clips/a b.mkv"_s);
    QCOMPARE(sourcePathOf(QUrl(u"https://example.com/a.mkv"_s)), QString());
#endif
}

void SourcePathsTest::escapedFileName_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe6\x97\xa5.mkv") << u"café 日.mkv"_s;
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.mkv") << u"caf\\xE9.mkv"_s;
    QTest::newRow("lead byte at the end") << QByteArray("a\xc3") << u"a\\xC3"_s;
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << u"a\\xC0\\xAF"_s;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << u"\\xED\\xA0\\x80"_s;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << u"\\xF4\\x90\\x80\\x80"_s;
}

void SourcePathsTest::escapedFileName()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows names are UTF-16: there are no bytes to escape");
#else
    QFETCH(QByteArray, raw);
    QFETCH(QString, shown);
    QCOMPARE(::escapedFileName(raw), shown);
#endif
}

QTEST_GUILESS_MAIN(SourcePathsTest)
#include "tst_sourcepaths.moc"
