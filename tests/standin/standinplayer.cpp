// A stand-in for the media player in the tests. It accepts the player's command lines, records
// them, and plays a script chosen by the source and the kind of invocation:
//
//   <source>.probe, <source>.pass1, <source>.pass2   one script per invocation, or
//   <source>.any                                     one for all three, or
//   $VANTREL_STANDIN_SCRIPT                          one for every source; else it exits with 0.
// A pass started again, mended, looks for <source>.pass1.cropped (its filters crop the picture)
// or <source>.pass1.own-demuxer (no -demuxer) first; a piece of a pass (-sb or -frames) for
// <source>.pass1.piece before all.
//
// A script has one command per line (blank lines and lines starting with # are skipped):
//   out TEXT            writes TEXT; \n \r \t \0 \\ and \xHH are escapes; nothing else is added
//   err TEXT            the same on standard error
//   file PATH [N]       writes the file's bytes, N times (default once); PATH relative to the
//                       script
//   flood N [C]         writes N bytes of the character C (default x; an escape as for out,
//                       such as \0), in 64 KiB pieces
//   random N SEED       writes N pseudo-random bytes, zero bytes among them
//   sleep MS            pauses
//   pidfile PATH        writes the process id to PATH
//   wait PATH           pauses until the file PATH exists (relative to the script), so that a
//                       test can hold the player at a chosen point of its output
//   exit CODE           ends with CODE
//   signal NAME         ends by the signal (SEGV, KILL, ABRT, TERM)
//   stdin               reads its standard input to its end
//   hang                waits until it is killed
// On Windows it is called mplayer2.exe; a signal ends it with the exception code of the crash
// (such as an access violation), and the 8.3 short paths the program gives the player are
// lengthened again to find a source's scripts.
// Every invocation appends its record to $VANTREL_STANDIN_LOG: "begin PID", the arguments one per
// line, then "end".
//
// Called as ffprobe or ffmpeg it stands in for FFmpeg's tools, with the scripts
//   <source>.fieldorder   ffprobe -show_entries stream=field_order,...
//   <source>.keyframes    ffprobe -show_entries frame=interlaced_frame,top_field_first
//   <source>.idet         ffmpeg -vf idet; what it writes goes to standard error, as idet's
//                         counts do
//   <source>.scaled       ffmpeg -filter_complex (idet over the picture scaled back), the same
//   <source>.packets      ffprobe -show_entries
//   stream=codec_name,r_frame_rate:packet=pts_time,pos,flags
// and no other; without its script it exits with 0 and writes nothing. These invocations are
// recorded in $VANTREL_STANDIN_TOOL_LOG, the tool's name first.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr int standardInput = 0;
constexpr int standardOutput = 1;
constexpr int standardError = 2;

int writeTo(int fd, const char *data, size_t size)
{
    return ::_write(fd, data, unsigned(std::min<size_t>(size, 1 << 20)));
}

int readFrom(int fd, char *buffer, size_t size)
{
    return ::_read(fd, buffer, unsigned(size));
}

unsigned long processId()
{
    return GetCurrentProcessId();
}

std::string utf8Of(const std::wstring &text)
{
    const int size = WideCharToMultiByte(
        CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(std::max(size, 0)), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::wstring wideOf(const std::string &bytes)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), size);
    return text;
}

// The arguments as they were given, in UTF-8: argv holds them in the ANSI code page
std::vector<std::string> commandLine()
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 0; i < count; ++i)
        utf8.push_back(utf8Of(arguments[i]));
    LocalFree(arguments);
    return utf8;
}

// The program hands the player 8.3 short paths; the scripts are named after the long one
std::string longPath(const std::string &path)
{
    const std::wstring shortPath = wideOf(path);
    const DWORD needed = GetLongPathNameW(shortPath.c_str(), nullptr, 0);
    if (needed == 0)
        return path;
    std::wstring buffer(needed, L'\0');
    const DWORD written = GetLongPathNameW(shortPath.c_str(), buffer.data(), needed);
    if (written == 0 || written >= needed)
        return path;
    buffer.resize(written);
    return utf8Of(buffer);
}

[[noreturn]] void endBySignal(const std::string &name)
{
    // What Windows gives a process that crashed or was ended: an exception code, which
    // QProcess takes for a crash
    DWORD code = 0xC0000005; // access violation
    if (name == "KILL" || name == "TERM")
        code = 0xC000013A; // ended from outside
    else if (name == "ABRT")
        code = 0xC0000409; // a fail-fast abort
    TerminateProcess(GetCurrentProcess(), code);
    std::abort();
}

[[noreturn]] void hang()
{
    for (;;)
        Sleep(INFINITE);
}
#else
constexpr int standardInput = STDIN_FILENO;
constexpr int standardOutput = STDOUT_FILENO;
constexpr int standardError = STDERR_FILENO;

ssize_t writeTo(int fd, const char *data, size_t size)
{
    return ::write(fd, data, size);
}

ssize_t readFrom(int fd, char *buffer, size_t size)
{
    return ::read(fd, buffer, size);
}

long processId()
{
    return long(::getpid());
}

std::string longPath(const std::string &path)
{
    return path;
}

int signalNamed(const std::string &name)
{
    if (name == "KILL")
        return SIGKILL;
    if (name == "ABRT")
        return SIGABRT;
    if (name == "TERM")
        return SIGTERM;
    return SIGSEGV;
}

[[noreturn]] void endBySignal(const std::string &name)
{
    std::signal(signalNamed(name), SIG_DFL);
    ::raise(signalNamed(name));
    std::abort();
}

[[noreturn]] void hang()
{
    for (;;)
        ::pause();
}
#endif

std::filesystem::path fsPath(const std::string &utf8)
{
    return std::filesystem::u8path(utf8);
}

bool isAbsolute(const std::string &path)
{
    return fsPath(path).is_absolute() || (!path.empty() && path[0] == '/');
}

void writeAll(const char *data, size_t size, int fd = standardOutput)
{
    while (size > 0) {
        const auto written = writeTo(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            std::exit(3); // the reader went away
        }
        data += written;
        size -= size_t(written);
    }
}

void writeAll(const std::string &bytes)
{
    writeAll(bytes.data(), bytes.size());
}

std::string unescape(const std::string &text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case '0':
            bytes += '\0';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x':
            if (i + 2 < text.size()) {
                bytes += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            break;
        default:
            bytes += '\\';
            bytes += c;
        }
    }
    return bytes;
}

bool exists(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(fsPath(path), error);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(fsPath(path), std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void record(
    const char *logVariable, const std::vector<std::string> &args, const std::string &tool = {})
{
    const char *logPath = std::getenv(logVariable);
    if (!logPath || !*logPath)
        return;
    std::string entry = "begin " + std::to_string(processId()) + "\n";
    if (!tool.empty())
        entry += tool + "\n";
    for (const std::string &arg : args)
        entry += arg + "\n";
    entry += "end\n";
    std::ofstream(fsPath(logPath), std::ios::binary | std::ios::app) << entry;
}

int play(const std::string &scriptPath)
{
    std::ifstream script(fsPath(scriptPath));
    const std::string folder = folderOf(scriptPath);
    std::string line;
    while (std::getline(script, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t blank = line.find(' ');
        const std::string command = line.substr(0, blank);
        const std::string rest
            = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        std::istringstream words(rest);

        if (command == "out") {
            writeAll(unescape(rest));
        } else if (command == "err") {
            const std::string bytes = unescape(rest);
            writeAll(bytes.data(), bytes.size(), standardError);
        } else if (command == "file") {
            std::string path;
            long times = 1;
            words >> path >> times;
            if (path.empty() || !isAbsolute(path))
                path = folder + "/" + path;
            const std::string bytes = readFile(path);
            for (long i = 0; i < times; ++i)
                writeAll(bytes);
        } else if (command == "flood") {
            long long count = 0;
            std::string fill = "x";
            words >> count >> fill;
            fill = unescape(fill);
            const std::string piece(65536, fill.empty() ? 'x' : fill[0]);
            const auto pieceSize = static_cast<long long>(piece.size());
            for (; count > 0; count -= pieceSize)
                writeAll(piece.data(), size_t(std::min(count, pieceSize)));
        } else if (command == "random") {
            long long count = 0;
            unsigned seed = 1;
            words >> count >> seed;
            std::mt19937 generator(seed);
            std::string piece(65536, '\0');
            const auto pieceSize = static_cast<long long>(piece.size());
            for (; count > 0; count -= pieceSize) {
                for (char &c : piece)
                    c = char(generator() & 0xff);
                writeAll(piece.data(), size_t(std::min(count, pieceSize)));
            }
        } else if (command == "sleep") {
            long ms = 0;
            words >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else if (command == "wait") {
            const std::string path = isAbsolute(rest) ? rest : folder + "/" + rest;
            while (!exists(path))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (command == "pidfile") {
            std::ofstream(fsPath(rest)) << processId() << "\n";
        } else if (command == "exit") {
            return std::atoi(rest.c_str());
        } else if (command == "signal") {
            endBySignal(rest);
        } else if (command == "stdin") {
            char buffer[4096];
            while (readFrom(standardInput, buffer, sizeof buffer) > 0) { }
        } else if (command == "hang") {
            hang();
        }
    }
    return 0;
}

} // namespace

// FFmpeg's tools name their input "file:PATH"
std::string toolSource(const std::string &input)
{
    return longPath(input.compare(0, 5, "file:") == 0 ? input.substr(5) : input);
}

int playTool(const std::string &tool, const std::vector<std::string> &args)
{
    std::string mode;
    std::string source;
    if (tool == "ffmpeg") {
        mode = "idet";
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "-i")
                source = toolSource(args[i + 1]);
            if (args[i] == "-filter_complex")
                mode = "scaled";
        }
#ifdef _WIN32
        ::_dup2(standardError, standardOutput);
#else
        ::dup2(standardError, standardOutput);
#endif
    } else {
        for (const std::string &arg : args) {
            if (arg.compare(0, 18, "stream=field_order") == 0)
                mode = "fieldorder";
            if (arg == "frame=interlaced_frame,top_field_first")
                mode = "keyframes";
            if (arg == "stream=codec_name,r_frame_rate:packet=pts_time,pos,flags")
                mode = "packets";
        }
        if (!args.empty())
            source = toolSource(args.back());
    }
    const std::string script = source + "." + mode;
    return !mode.empty() && !source.empty() && exists(script) ? play(script) : 0;
}

// The name it was called by, without its folder and, on Windows, its ".exe"
std::string toolName(std::string name)
{
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
#ifdef _WIN32
    if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0)
        name.resize(name.size() - 4);
#endif
    return name;
}

int main(int argc, char **argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    const std::vector<std::string> commandArgs = commandLine();
    ::_setmode(standardOutput, _O_BINARY);
    ::_setmode(standardError, _O_BINARY);
#else
    const std::vector<std::string> commandArgs(argv, argv + argc);
#endif
    const std::string tool = toolName(commandArgs.empty() ? std::string() : commandArgs[0]);
    std::vector<std::string> args(
        commandArgs.begin() + (commandArgs.empty() ? 0 : 1), commandArgs.end());
    if (tool == "ffprobe" || tool == "ffmpeg") {
        record("VANTREL_STANDIN_TOOL_LOG", args, tool);
        return playTool(tool, args);
    }
    record("VANTREL_STANDIN_LOG", args);

    std::string mode = "probe";
    std::string variant;
    std::string source;
    bool demuxer = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-identify")
            mode = "probe";
        if (args[i] == "-demuxer")
            demuxer = true;
        if (args[i] == "-vf" && i + 1 < args.size()) {
            const std::string &chain = args[i + 1];
            // "lb,pullup", or MPlayer 1.x's "pp=lb:y,pullup"
            const bool blends = chain.find("lb,pullup") != std::string::npos
                || chain.find("lb:y,pullup") != std::string::npos;
            mode = blends ? "pass2" : "pass1";
            if (chain.compare(0, 5, "crop=") == 0)
                variant = ".cropped";
        }
    }
    if (mode != "probe" && variant.empty() && !demuxer)
        variant = ".own-demuxer";
    // A piece of a pass, started on a keyframe or stopped after so many frames
    const bool piece = std::find(args.begin(), args.end(), "-sb") != args.end()
        || std::find(args.begin(), args.end(), "-frames") != args.end();
    if (mode == "probe") {
        if (!args.empty())
            source = args.back();
    } else {
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "-v") {
                source = args[i + 1];
                break;
            }
        }
    }

    source = source.empty() ? source : longPath(source);
    for (const std::string &candidate : {piece ? source + "." + mode + ".piece" : std::string(),
             source + "." + mode + variant, source + "." + mode, source + ".any"}) {
        if (!source.empty() && exists(candidate))
            return play(candidate);
    }
    if (const char *fallback = std::getenv("VANTREL_STANDIN_SCRIPT"); fallback && exists(fallback))
        return play(fallback);
    return 0;
}
