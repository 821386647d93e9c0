// phonometrica-cli analyse: a saved recording checked as Load does and replayed
// through the analysis as a replay does; writes its response points.
#include <cstdio>

#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CFileArgument.h"
#include "cli/phonometrica/CGraphOutput.h"
#include "cli/phonometrica/CPointsCsv.h"
#include "cli/phonometrica/Commands.h"
#include "wave/CRecordingFile.h"
#include "audio/CReplaySession.h"
#include "common/CUtil.h"

namespace {

constexpr int kRefused = 2;

constexpr COptionSpec kOwnOptions[] = {
    {"--fmin", nullptr, true, "start frequency in Hz (from the recording's title)"},
    {"--fmax", nullptr, true, "end frequency in Hz (from the recording's title)"},
    {"--csv", nullptr, true, "file for the response points (standard output when not given)"},
    {"--force", nullptr, false, "skip the length and artist checks (mono 16-bit 48000 Hz still needed)"},
};
constexpr auto kOptions = CGraphOutput::WithOptions(kOwnOptions);

bool WritePoints(const CReplaySession& session, double fMin, double fMax, const char* csv)
{
    double levels[CGraphical::kMaxPoints];
    const int32_t count = session.PointCount();
    for (int32_t k = 0; k < count; ++k)
        levels[k] = session.Graph().RawPoint(k);
    if (csv == nullptr)
        return CPointsCsv::Write(stdout, fMin, fMax, levels, count);
    return CPointsCsv::WriteFile(csv, fMin, fMax, levels, count);
}

} // namespace

int RunAnalyseCommand(int argc, char** argv)
{
    const char* path = CFileArgument::Take(argc, argv);
    COptionParser parser(kOptions.data(), kOptions.size());
    const int parsed =
        CCommandLine::Parse(parser, "analyse", "FILE.wav [--fmin HZ --fmax HZ] [--csv FILE] [--force]", argc, argv);
    if (parsed != 0)
        return parsed == CCommandLine::kHandled ? 0 : parsed;
    if (path == nullptr) {
        std::fprintf(stderr, "phonometrica-cli analyse: no file given\n");
        return CCommandLine::kUsageError;
    }
    static CWave wave;
    CRecordingFile::CLoaded loaded = CRecordingFile::Load(path, wave, parser.Has("--force"));
    if (loaded.result != CRecordingFile::ELoad::Accepted) {
        std::fprintf(stderr, "%s\n", loaded.message.c_str());
        return kRefused;
    }
    double fMin = loaded.fMin;
    double fMax = loaded.fMax;
    if (!parser.Number("--fmin", fMin, fMin) || !parser.Number("--fmax", fMax, fMax))
        return CCommandLine::Fail("analyse", parser);
    CGraphOutput output;
    if (!output.Read(parser)) {
        std::fprintf(stderr, "phonometrica-cli analyse: %s\n", output.Error().c_str());
        return CCommandLine::kUsageError;
    }

    CReplaySession session;
    if (!session.Run(std::move(loaded.samples.samples), loaded.samples.count)) {
        std::fprintf(stderr, "phonometrica-cli analyse: %s\n", session.Error().c_str());
        return 1;
    }
    const char* csv = parser.Text("--csv");
    if (!WritePoints(session, fMin, fMax, csv)) {
        std::fprintf(stderr, "phonometrica-cli analyse: could not write %s\n", csv != nullptr ? csv : "the points");
        return 1;
    }
    // The caption names the recording by its album tag, the printed title by its file.
    const std::string title = CUtil::StripExtension(CUtil::FileTitle(path));
    const std::string name = wave.m_album[0] != '\0' ? std::string(wave.m_album) : title;
    if (!output.Write(session.Graph(), fMin, fMax, name, title)) {
        std::fprintf(stderr, "phonometrica-cli analyse: %s\n", output.Error().c_str());
        return 1;
    }
    const int32_t points = session.PointCount();
    std::fprintf(stderr, "%d points from %g Hz to %g Hz\n", points, fMin, fMax);
    return points == CGraphical::kMaxPoints ? 0 : 1;
}
