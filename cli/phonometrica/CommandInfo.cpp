// phonometrica-cli info: the metadata record of a WAV file as the reader fills it.
#include <cstdio>

#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CFileArgument.h"
#include "cli/phonometrica/Commands.h"
#include "wave/CWave.h"

namespace {

constexpr COptionSpec kOptions[] = {
    {"--no-id3", nullptr, false, "leave the ID3 tag unread"},
};

void PrintRecord(const CWave& wave)
{
    const struct {
        const char* name;
        const char* value;
    } texts[] = {{"title", wave.m_title},
                 {"subtitle", wave.m_subtitle},
                 {"album", wave.m_album},
                 {"artist", wave.m_artist},
                 {"albumArtist", wave.m_albumArtist},
                 {"performer", wave.m_performer},
                 {"composer", wave.m_composer},
                 {"comment", wave.m_comment},
                 {"rights", wave.m_rights},
                 {"encoderSettings", wave.m_encoderSettings},
                 {"genre", wave.m_genre}};
    for (const auto& t : texts)
        std::printf("%s: %s\n", t.name, t.value);
    const struct {
        const char* name;
        int32_t value;
    } numbers[] = {{"year", wave.m_year},         {"track", wave.m_track}, {"trackTotal", wave.m_trackTotal},
                   {"disc", wave.m_disc},         {"discTotal", wave.m_discTotal},
                   {"rating", wave.m_rating}};
    for (const auto& n : numbers)
        std::printf("%s: %d\n", n.name, n.value);
    std::printf("tags: %d\n", wave.m_tagCount);
}

} // namespace

int RunInfoCommand(int argc, char** argv)
{
    const char* path = CFileArgument::Take(argc, argv);
    COptionParser parser(kOptions, std::size(kOptions));
    const int parsed = CCommandLine::Parse(parser, "info", "FILE.wav [--no-id3]", argc, argv);
    if (parsed != 0)
        return parsed == CCommandLine::kHandled ? 0 : parsed;
    if (path == nullptr) {
        std::fprintf(stderr, "phonometrica-cli info: no file given\n");
        return CCommandLine::kUsageError;
    }
    static CWave wave; // about 20 KB of fixed text fields
    const int32_t result = wave.ReadWaveInfo(path, !parser.Has("--no-id3"));
    PrintRecord(wave);
    std::printf("result: %d\n", result);
    return result == CWave::kReadOk ? 0 : 1;
}
