// Writes the output of one pass of a two-hour source, for a stand-in player to play back:
//   vantrel-pass-log PASS FILE

#include "passlog.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int pass = arguments.value(1).toInt();
    if (arguments.size() != 3 || (pass != 1 && pass != 2)) {
        std::fprintf(stderr, "usage: vantrel-pass-log 1|2 FILE\n");
        return 2;
    }
    if (!writeTwoHourPassLog(pass, arguments.at(2))) {
        std::fprintf(stderr, "vantrel-pass-log: cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    return 0;
}
