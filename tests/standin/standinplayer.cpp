// A stand-in for the media player in the tests. It accepts the player's command lines, records
// them, and plays a script chosen by the source and the kind of invocation:
//
//   <source>.probe, <source>.pass1, <source>.pass2   one script per invocation, or
//   <source>.any                                     one for all three, or
//   $VANTREL_STANDIN_SCRIPT                          one for every source; else it exits with 0.
// A pass started again, mended, looks for <source>.pass1.cropped (its filters crop the picture)
// or <source>.pass1.own-demuxer (no -demuxer) first.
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
// Every invocation appends its record to $VANTREL_STANDIN_LOG: "begin PID", the arguments one per
// line, then "end".
//
// Called as ffprobe or ffmpeg it stands in for FFmpeg's tools, with the scripts
//   <source>.fieldorder   ffprobe -show_entries stream=field_order
//   <source>.keyframes    ffprobe -show_entries frame=interlaced_frame,top_field_first
//   <source>.idet         ffmpeg -vf idet; what it writes goes to standard error, as idet's
//                         counts do
// and no other; without its script it exits with 0 and writes nothing. These invocations are
// recorded in $VANTREL_STANDIN_TOOL_LOG, the tool's name first.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeAll(const char *data, size_t size, int fd = STDOUT_FILENO)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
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
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void record(const char *logVariable, int argc, char **argv, const std::string &tool = {})
{
    const char *logPath = std::getenv(logVariable);
    if (!logPath || !*logPath)
        return;
    std::string entry = "begin " + std::to_string(::getpid()) + "\n";
    if (!tool.empty())
        entry += tool + "\n";
    for (int i = 1; i < argc; ++i)
        entry += std::string(argv[i]) + "\n";
    entry += "end\n";
    if (FILE *log = std::fopen(logPath, "a")) {
        std::fwrite(entry.data(), 1, entry.size(), log);
        std::fclose(log);
    }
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

int play(const std::string &scriptPath)
{
    std::ifstream script(scriptPath);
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
            writeAll(bytes.data(), bytes.size(), STDERR_FILENO);
        } else if (command == "file") {
            std::string path;
            long times = 1;
            words >> path >> times;
            if (path.empty() || path[0] != '/')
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
            const std::string path = !rest.empty() && rest[0] == '/' ? rest : folder + "/" + rest;
            while (!exists(path))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (command == "pidfile") {
            std::ofstream(rest) << ::getpid() << "\n";
        } else if (command == "exit") {
            return std::atoi(rest.c_str());
        } else if (command == "signal") {
            std::signal(signalNamed(rest), SIG_DFL);
            ::raise(signalNamed(rest));
        } else if (command == "stdin") {
            char buffer[4096];
            while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
        } else if (command == "hang") {
            for (;;)
                ::pause();
        }
    }
    return 0;
}

} // namespace

// FFmpeg's tools name their input "file:PATH"
std::string toolSource(const std::string &input)
{
    return input.compare(0, 5, "file:") == 0 ? input.substr(5) : input;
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
        }
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    } else {
        for (const std::string &arg : args) {
            if (arg == "stream=field_order")
                mode = "fieldorder";
            if (arg == "frame=interlaced_frame,top_field_first")
                mode = "keyframes";
        }
        if (!args.empty())
            source = toolSource(args.back());
    }
    const std::string script = source + "." + mode;
    return !mode.empty() && !source.empty() && exists(script) ? play(script) : 0;
}

int main(int argc, char **argv)
{
    const std::string name = argv[0];
    const std::string tool
        = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (tool == "ffprobe" || tool == "ffmpeg") {
        record("VANTREL_STANDIN_TOOL_LOG", argc, argv, tool);
        return playTool(tool, args);
    }
    record("VANTREL_STANDIN_LOG", argc, argv);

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
            mode = chain.find("lb,pullup") == std::string::npos ? "pass1" : "pass2";
            if (chain.compare(0, 5, "crop=") == 0)
                variant = ".cropped";
        }
    }
    if (mode != "probe" && variant.empty() && !demuxer)
        variant = ".own-demuxer";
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

    for (const std::string &candidate :
        {source + "." + mode + variant, source + "." + mode, source + ".any"}) {
        if (!source.empty() && exists(candidate))
            return play(candidate);
    }
    if (const char *fallback = std::getenv("VANTREL_STANDIN_SCRIPT"); fallback && exists(fallback))
        return play(fallback);
    return 0;
}
