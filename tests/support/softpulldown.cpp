// Turns a progressive MPEG-2 elementary stream of 23.976 frames a second, coded without B-frames,
// into one that a decoder shows at 29.97 by soft pulldown, as DVDs of films are made: the
// sequence says 29.97 and interlaced, and each picture's flags say which field comes first and
// whether the first is shown again (3:2 over each four pictures). No picture is coded anew.
//   softpulldown IN.m2v OUT.m2v

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: softpulldown IN.m2v OUT.m2v\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> bytes(
        (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "softpulldown: cannot read %s\n", argv[1]);
        return 1;
    }

    // Top first and repeated, bottom first, bottom first and repeated, top first: 3 2 3 2 fields
    static const bool topFirst[] = {true, false, false, true};
    static const bool repeated[] = {true, false, true, false};
    size_t pictures = 0;
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1)
            continue;
        unsigned char *const code = &bytes[i + 3];
        if (code[0] == 0xb3) {
            // sequence header: frame_rate_code 4, 30000/1001
            code[4] = static_cast<unsigned char>((code[4] & 0xf0) | 0x04);
        } else if (code[0] == 0xb5 && (code[1] >> 4) == 1) {
            // sequence extension: progressive_sequence 0
            code[2] = static_cast<unsigned char>(code[2] & ~0x08);
        } else if (code[0] == 0xb5 && (code[1] >> 4) == 8) {
            // picture coding extension: top_field_first, repeat_first_field, chroma_420_type and
            // progressive_frame
            const size_t step = pictures++ % 4;
            unsigned char flags = static_cast<unsigned char>(code[4] & ~0x83);
            flags |= topFirst[step] ? 0x80 : 0x00;
            flags |= repeated[step] ? 0x02 : 0x00;
            code[4] = static_cast<unsigned char>(flags | 0x01);
            code[5] = static_cast<unsigned char>(code[5] | 0x80);
        }
    }
    if (pictures == 0) {
        std::fprintf(stderr, "softpulldown: no MPEG-2 pictures in %s\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return out ? 0 : 1;
}
