// phonometrica-cli info: what a WAV file holds, for a person or (--json) a script:
// format, duration, samples, the measured range its title gives, the tags that are
// set, and whether the load checks accept it.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/Commands.h"
#include "common/picture/CFileKind.h"
#include "wave/CRecordingFile.h"
#include "wave/CWave.h"

namespace {

constexpr const char* kCommand = "info";
constexpr int kRefused = 2;

constexpr COptionSpec kOptions[] = {
    {"--no-id3", nullptr, false, "leave the ID3 tag unread"},
    {"--json", nullptr, false, "print the same as one JSON object"},
};

struct CField {
  std::string m_name;
  std::string m_value;
  bool m_number;  // printed bare in JSON
};

std::string Number(double value, const char* format = "%.17g") {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::vector<CField> Describe(const CWave& wave, const CRecordingFile::CLoaded& loaded) {
  std::vector<CField> fields;
  const uint32_t frameBytes = wave.m_blockAlign != 0 ? wave.m_blockAlign : 1;
  const uint32_t samples = wave.m_dataSize / frameBytes;
  fields.push_back({"format_tag", Number(wave.m_formatTag, "%.0f"), true});
  fields.push_back({"channels", Number(wave.m_channels, "%.0f"), true});
  fields.push_back({"sample_rate_hz", Number(wave.m_sampleRate, "%.0f"), true});
  fields.push_back({"bits_per_sample", Number(wave.m_bitsPerSample, "%.0f"), true});
  fields.push_back({"samples", Number(samples, "%.0f"), true});
  if (wave.m_sampleRate != 0)
    fields.push_back({"duration_s", Number(static_cast<double>(samples) / wave.m_sampleRate, "%.3f"), true});
  if (wave.m_title[0] != '\0') {
    double fMin = 0.0;
    double fMax = 0.0;
    CRecordingFile::RangeFromTitle(wave.m_title, fMin, fMax);
    fields.push_back({"range_fmin_hz", Number(fMin, "%g"), true});
    fields.push_back({"range_fmax_hz", Number(fMax, "%g"), true});
  }
  const struct {
    const char* name;
    const char* value;
  } texts[] = {{"title", wave.m_title},
               {"subtitle", wave.m_subtitle},
               {"album", wave.m_album},
               {"artist", wave.m_artist},
               {"album_artist", wave.m_albumArtist},
               {"performer", wave.m_performer},
               {"composer", wave.m_composer},
               {"comment", wave.m_comment},
               {"rights", wave.m_rights},
               {"encoder_settings", wave.m_encoderSettings},
               {"genre", wave.m_genre}};
  for (const auto& t : texts)
    if (t.value[0] != '\0') fields.push_back({t.name, t.value, false});
  const struct {
    const char* name;
    int32_t value;
  } numbers[] = {{"year", wave.m_year}, {"track", wave.m_track},          {"track_total", wave.m_trackTotal},
                 {"disc", wave.m_disc}, {"disc_total", wave.m_discTotal}, {"rating", wave.m_rating}};
  for (const auto& n : numbers)
    if (n.value != 0) fields.push_back({n.name, std::to_string(n.value), true});
  fields.push_back({"tags", std::to_string(wave.m_tagCount), true});
  const bool accepted = loaded.result == CRecordingFile::ELoad::Accepted;
  fields.push_back({"accepted", accepted ? "true" : "false", true});
  if (!accepted) fields.push_back({"refusal", loaded.message, false});
  return fields;
}

void Print(const std::vector<CField>& fields, bool json) {
  if (!json) {
    for (const CField& field : fields)
      std::printf("%s: %s\n", field.m_name.c_str(), field.m_value.c_str());
    return;
  }
  std::printf("{");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const CField& field = fields[i];
    std::printf("%s%s: %s", i == 0 ? "" : ", ", JsonText(field.m_name).c_str(),
                field.m_number ? field.m_value.c_str() : JsonText(field.m_value).c_str());
  }
  std::printf("}\n");
}

}  // namespace

int RunInfoCommand(int argc, char** argv) {
  COptionParser parser(kOptions, std::size(kOptions));
  const int parsed = CCommandLine::Parse(parser, kCommand, "FILE.wav [--no-id3] [--json]", argc, argv, 1);
  if (parsed != 0) return parsed == CCommandLine::kHandled ? 0 : parsed;
  if (parser.Operands().empty()) return CCommandLine::Report(kCommand, "no file given", CCommandLine::kUsageError);
  const char* path = parser.Operands()[0].c_str();
  std::string why;
  if (!CFileKind::CheckInput(path, why))
    return CCommandLine::Report(kCommand, std::string("cannot read ") + path + ": " + why, kRefused);
  static CWave wave;  // about 20 KB of fixed text fields
  if (wave.ReadWaveInfo(path, !parser.Has("--no-id3")) != CWave::kReadOk)
    return CCommandLine::Report(kCommand, std::string("cannot read ") + path + ": not a WAV file", kRefused);
  static CWave checked;
  const CRecordingFile::CLoaded loaded = CRecordingFile::Load(path, checked);
  Print(Describe(wave, loaded), parser.Has("--json"));
  return 0;
}
