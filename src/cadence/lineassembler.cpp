/*
 * Narrows a view past Latin-1 blanks at both ends without copying, so the caller's bytes must
 * outlive the result.
 */
#include "lineassembler.h"

QByteArrayView trimmedLatin1(QByteArrayView text)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = begin + text.size();
    while (begin < end && isLatin1Space(*begin))
        ++begin;
    while (end > begin && isLatin1Space(end[-1]))
        --end;
    return QByteArrayView(begin, end - begin);
}
