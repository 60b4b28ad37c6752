// The suggested FFmpeg command, filled in for a source: each path quoted so that a POSIX shell
// gives back its exact bytes, whatever they are, and the command read as FFmpeg's arguments.

#include "run/shellcommand.h"
#include "run/sourcepaths.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QString filter = u"fieldmatch=order=tff:combmatch=full,yadif=deint=interlaced:"
                       "enable='between(n,90,179)',decimate"_s;

#ifdef Q_OS_UNIX
// What sh makes of a script: each argument a command of it was run with, ended by a NUL byte,
// with ffmpeg and printf0 as functions that write their arguments so
QList<QByteArray> shellArguments(const QString &script, const QString &program = u"sh"_s)
{
    QProcess shell;
    shell.start(program,
        {u"-c"_s,
            u"printf0() { for a; do printf '%s\\0' \"$a\"; done; }; ffmpeg() { printf0 \"$@\"; }; "_s
                + script});
    if (!shell.waitForFinished(10000) || shell.exitStatus() != QProcess::NormalExit
        || shell.exitCode() != 0)
        return {QByteArray("sh failed: ") + shell.readAllStandardError()};
    QList<QByteArray> arguments = shell.readAllStandardOutput().split('\0');
    arguments.removeLast();
    return arguments;
}

// sh, and bash where it is installed: its quoting rules have more corners than dash's
QStringList shells()
{
    QStringList found {u"sh"_s};
    if (!QStandardPaths::findExecutable(u"bash"_s).isEmpty())
        found.append(u"bash"_s);
    return found;
}
#endif

} // namespace

class ShellCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void wordsComeBackWhole_data();
    void wordsComeBackWhole();
    void commandForASource_data();
    void commandForASource();
    void commandThroughALink();
    void nothingToDo();
};

void ShellCommandTest::wordsComeBackWhole_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("controlsEscaped"); // no control byte reaches the terminal
    QTest::newRow("plain") << QByteArray("/videos/clip.mpg") << true;
    QTest::newRow("spaces") << QByteArray("/my videos/a  b.mpg") << true;
    QTest::newRow("single quotes") << QByteArray("it's 'quoted'.mpg") << true;
    QTest::newRow("double quotes") << QByteArray("say \"cheese\".mpg") << true;
    QTest::newRow("dollar and backticks") << QByteArray("$HOME `id` $(id) ${x}.mpg") << true;
    QTest::newRow("leading dash") << QByteArray("-vf.mpg") << true;
    QTest::newRow("glob and operators") << QByteArray("*?[a] ; & | < > ~ #!.mpg") << true;
    QTest::newRow("backslashes") << QByteArray("a\\b\\\\c\\n.mpg") << true;
    QTest::newRow("UTF-8") << QByteArray("\xc3\x9c") + "berfall \xe6\x9d\xb1\xe4\xba\xac.mpg"
                           << true;
    QTest::newRow("newline") << QByteArray("two\nlines.mpg") << true;
    QTest::newRow("newlines at the end") << QByteArray("ends\n\n") << false;
    QTest::newRow("escape sequence") << QByteArray("\x1b[31mred\x7f.mpg") << true;
    QTest::newRow("C1 control as UTF-8") << QByteArray("a\xc2\x9b") + "2J.mpg" << true;
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9.mpg") << true;
    QTest::newRow("not UTF-8, with quotes and percent")
        << QByteArray("-caf\xe9 'it' %s %% \\x41 \\.mpg") << true;
    QTest::newRow("overlong sequence") << QByteArray("a\xc0\xaf") + "b" << true;
    QTest::newRow("cut-short sequence") << QByteArray("a\xe6\x9d") << true;
}

// Run by a real sh: the quoted word gives the path's own bytes back as one argument
void ShellCommandTest::wordsComeBackWhole()
{
#ifndef Q_OS_UNIX
    QSKIP("cmd.exe quotes differently");
#else
    QFETCH(QByteArray, path);
    QFETCH(bool, controlsEscaped);
    const QString word = shellWord(path);
    for (const QString &shell : shells())
        QCOMPARE(shellArguments(u"printf0 "_s + word, shell), QList<QByteArray> {path});
    if (controlsEscaped) {
        for (const QChar c : word) {
            QVERIFY2(c.category() != QChar::Other_Control,
                qPrintable(u"a control character in "_s + word));
        }
    }
#endif
}

void ShellCommandTest::commandForASource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("absolute") << u"/videos/wedding 1998.mpg"_s
                              << QByteArray("/videos/wedding 1998.mpg")
                              << QByteArray("/videos/wedding 1998.progressive.mkv");
    QTest::newRow("relative") << u"clip.ts"_s << QByteArray("clip.ts")
                              << QByteArray("clip.progressive.mkv");
    QTest::newRow("two dots") << u"a/b.c.mpg"_s << QByteArray("a/b.c.mpg")
                              << QByteArray("a/b.c.progressive.mkv");
    QTest::newRow("no extension") << u"dir.v/clip"_s << QByteArray("dir.v/clip")
                                  << QByteArray("dir.v/clip.progressive.mkv");
    QTest::newRow("hidden") << u".clip"_s << QByteArray(".clip")
                            << QByteArray(".clip.progressive.mkv");
    // Neither is taken for an option, nor "-" for standard input
    QTest::newRow("leading dash") << u"-dash.mpg"_s << QByteArray("./-dash.mpg")
                                  << QByteArray("./-dash.progressive.mkv");
    QTest::newRow("a dash alone") << u"-"_s << QByteArray("./-")
                                  << QByteArray("./-.progressive.mkv");
    QTest::newRow("hostile") << u"/v/$(touch x) `id` 'q' \"d\"\n.mpg"_s
                             << QByteArray("/v/$(touch x) `id` 'q' \"d\"\n.mpg")
                             << QByteArray("/v/$(touch x) `id` 'q' \"d\"\n.progressive.mkv");
}

// The command, run by sh, gives FFmpeg the source, the filter and an output beside the source
void ShellCommandTest::commandForASource()
{
#ifndef Q_OS_UNIX
    QSKIP("cmd.exe quotes differently");
#else
    QFETCH(QString, source);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const QString command = suggestedCommand(source, Suggestion {filter, QString(), {}});
    QVERIFY2(command.startsWith(u"ffmpeg -i "_s), qPrintable(command));
    for (const QString &shell : shells()) {
        QCOMPARE(shellArguments(command, shell),
            (QList<QByteArray> {"-i", input, "-vf", filter.toUtf8(), output}));
    }
#endif
}

// A name that is no UTF-8 is played through a link: the command names the file itself
void ShellCommandTest::commandThroughALink()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows names are UTF-16: Qt carries every one");
#else
    QTemporaryDir folder;
    const QByteArray raw = QFile::encodeName(folder.path()) + "/caf\xe9 'n' $x.mpg";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0);
    const QString link = carriedPath(raw);
    QVERIFY2(originalPathOf(link) != link, qPrintable(link));

    const QString command = suggestedCommand(link, Suggestion {filter, QString(), {}});
    QCOMPARE(shellArguments(command),
        (QList<QByteArray> {"-i", raw, "-vf", filter.toUtf8(),
            QFile::encodeName(folder.path()) + "/caf\xe9 'n' $x.progressive.mkv"}));
    QVERIFY2(!command.contains(u"vantrel-sources-"_s), qPrintable(command));
    // QTemporaryDir cannot remove a name that is no UTF-8
    QCOMPARE(::unlink(raw.constData()), 0);
#endif
}

void ShellCommandTest::nothingToDo()
{
    QCOMPARE(suggestedCommand(u"/videos/clip.mpg"_s, Suggestion {}), QString());
}

QTEST_GUILESS_MAIN(ShellCommandTest)
#include "tst_shellcommand.moc"
