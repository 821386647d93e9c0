// phonometrica-cli info: what a WAV file holds, for a person or (--json) a script:
// format, duration, samples, the measured range its title gives, the tags that are
// set, and whether the load checks accept it.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/phonometrica/CCommandLine.h"
#include "cli/phonometrica/CDisplayText.h"
#include "cli/phonometrica/Commands.h"
#include "common/picture/CFileKind.h"
#include "wave/CRecordingFile.h"
#include "wave/CWave.h"

namespace {

constexpr const char* kCommand = "info";
// Added to the RIFF size before comparing it with the file length. A header stating 36 means a
// file of 44 bytes.
constexpr uint64_t kRiffHeadBytes = 8;  // "RIFF" and the size, which the size leaves out

constexpr COptionRule kOptions[] = {
    {"--no-id3", nullptr, false, "leave the ID3 tag unread"},
    {"--json", nullptr, false, "print the same as one JSON object"},
};

// One line of the report. m_number also keeps a value out of the UTF-8 repair in Print, since such
// values are produced here by formatting and are never tag bytes.
struct CField {
  std::string m_name;
  std::string m_value;
  bool m_number;  // printed bare in JSON
};

// Formats into a 64-byte buffer. The default "%.17g" keeps every digit of a double, and whole
// numbers are passed with "%.0f", so 44100 prints as "44100".
std::string Number(double value, const char* format = "%.17g") {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Where the header's sizes disagree with the file, in words; empty when they agree.
std::string Disagreements(const CWave& wave, uint64_t frameBytes) {
  std::string notes;
  const auto note = [&notes](const std::string& text) { notes += (notes.empty() ? "" : "; ") + text; };
  // With 1000 bytes stated, 800 held and 4-byte frames, the note reads "the header states 1000
  // data bytes (250 samples), the file holds 800".
  if (wave.m_dataSize != wave.m_dataHeld) {
    note("the header states " + std::to_string(wave.m_dataSize) + " data bytes" +
         (frameBytes != 0 ? " (" + std::to_string(wave.m_dataSize / frameBytes) + " samples)" : std::string()) +
         ", the file holds " + std::to_string(wave.m_dataHeld));
  }
  if (frameBytes != 0 && wave.m_blockAlign != frameBytes) {
    note("the header's block align is " + std::to_string(wave.m_blockAlign) + ", a frame of these samples is " +
         std::to_string(frameBytes) + " bytes");
  }
  // The RIFF size is widened to 64 bits before the 8 is added, so a stated 0xFFFFFFFF cannot wrap
  // around to a small number.
  if (uint64_t(wave.m_riffSize) + kRiffHeadBytes != wave.m_fileSize) {
    note("the header states a file of " + std::to_string(uint64_t(wave.m_riffSize) + kRiffHeadBytes) +
         " bytes, it is " + std::to_string(wave.m_fileSize));
  }
  return notes;
}

std::vector<CField> Describe(const CWave& wave, const CRecordingFile::CLoaded& loaded) {
  std::vector<CField> fields;
  // What the samples take, from the format; the header's block align may be wrong.
  const uint64_t frameBytes = uint64_t(wave.m_channels) * ((wave.m_bitsPerSample + 7u) / 8u);
  fields.push_back({"format_tag", Number(wave.m_formatTag, "%.0f"), true});
  fields.push_back({"channels", Number(wave.m_channels, "%.0f"), true});
  fields.push_back({"sample_rate_hz", Number(wave.m_sampleRate, "%.0f"), true});
  fields.push_back({"bits_per_sample", Number(wave.m_bitsPerSample, "%.0f"), true});
  fields.push_back({"data_bytes", std::to_string(wave.m_dataHeld), true});
  // frameBytes is zero when the channel count or the bit depth is zero. Samples and duration are
  // then left out rather than divided by zero.
  if (frameBytes != 0) {
    // Counted from the bytes the file holds, not the size the header states. A trailing partial
    // frame is dropped by the integer division.
    const uint64_t samples = wave.m_dataHeld / frameBytes;
    fields.push_back({"samples", std::to_string(samples), true});
    // For example, 96000 samples at 48000 Hz print as "2.000".
    if (wave.m_sampleRate != 0)
      fields.push_back({"duration_s", Number(static_cast<double>(samples) / wave.m_sampleRate, "%.3f"), true});
  }
  const std::string disagreements = Disagreements(wave, frameBytes);
  if (!disagreements.empty()) fields.push_back({"header_disagrees", disagreements, false});
  if (wave.m_title[0] != '\0') {
    double fMin = 0.0;
    double fMax = 0.0;
    // The range fields appear only when the title parses as a range.
    if (CRecordingFile::RangeFromTitle(wave.m_title, fMin, fMax)) {
      fields.push_back({"range_fmin_hz", Number(fMin, "%g"), true});
      fields.push_back({"range_fmax_hz", Number(fMax, "%g"), true});
    }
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
  // Only tags that are set appear, in the order of this table.
  for (const auto& t : texts)
    if (t.value[0] != '\0') fields.push_back({t.name, t.value, false});
  const struct {
    const char* name;
    int32_t value;
  } numbers[] = {{"year", wave.m_year}, {"track", wave.m_track},          {"track_total", wave.m_trackTotal},
                 {"disc", wave.m_disc}, {"disc_total", wave.m_discTotal}, {"rating", wave.m_rating}};
  // A numeric tag of zero counts as unset and is left out.
  for (const auto& n : numbers)
    if (n.value != 0) fields.push_back({n.name, std::to_string(n.value), true});
  fields.push_back({"tags", std::to_string(wave.m_tagCount), true});
  // The verdict comes from the full load checks, not from the header read above. A refusal adds
  // its message.
  const bool accepted = loaded.result == CRecordingFile::ELoad::Accepted;
  fields.push_back({"accepted", accepted ? "true" : "false", true});
  if (!accepted) fields.push_back({"refusal", loaded.message, false});
  return fields;
}

// Tag texts come as the file holds them: made valid UTF-8 (with a field that
// says so when bytes were replaced) and, on a terminal's lines, escaped.
void Print(std::vector<CField> fields, bool json) {
  bool replaced = false;
  for (CField& field : fields)
    if (!field.m_number) field.m_value = CDisplayText::ValidUtf8(field.m_value, replaced);
  if (replaced) fields.push_back({"invalid_utf8_replaced", "true", true});
  if (!json) {
    for (const CField& field : fields)
      std::printf("%s: %s\n", field.m_name.c_str(), CDisplayText::Escaped(field.m_value).c_str());
    return;
  }
  // Names are always JSON strings, and number fields are printed bare. This makes "accepted" a
  // JSON boolean rather than the text "true".
  std::printf("{");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const CField& field = fields[i];
    std::printf("%s%s: %s", i == 0 ? "" : ", ", CDisplayText::Json(field.m_name).c_str(),
                field.m_number ? field.m_value.c_str() : CDisplayText::Json(field.m_value).c_str());
  }
  std::printf("}\n");
}

}  // namespace

int RunInfoCommand(int argc, char** argv) {
  COptionParser parser(kOptions, std::size(kOptions));
  const int parsed = CCommandLine::Parse(parser, kCommand, "FILE.wav [--no-id3] [--json]", argc, argv, 1);
  // A nonzero result is either kHandled (for example, help was printed), which exits 0, or an
  // error status that is passed on.
  if (parsed != 0) return parsed == CCommandLine::kHandled ? 0 : parsed;
  if (parser.Operands().empty()) return CCommandLine::Report(kCommand, "no file given", CCommandLine::kUsageError);
  // Only the first operand is described.
  const char* path = parser.Operands()[0].c_str();
  std::string why;
  if (!CFileKind::CheckInput(path, why))
    return CCommandLine::Report(kCommand, std::string("cannot read ") + path + ": " + why, CCommandLine::kRefusedInput);
  // Being static, it sits in static storage rather than in this call's stack frame.
  static CWave wave;  // about 20 KB of fixed text fields
  // --no-id3 turns off only the ID3 part of the read.
  if (wave.ReadWaveInfo(path, !parser.Has("--no-id3")) != CWave::kReadOk)
    return CCommandLine::Report(kCommand, std::string("cannot read ") + path + ": not a WAV file",
                                CCommandLine::kRefusedInput);
  // A second object, so the load checks fill checked and leave the fields that Describe reads from
  // wave untouched.
  static CWave checked;
  const CRecordingFile::CLoaded loaded = CRecordingFile::Load(path, checked);
  Print(Describe(wave, loaded), parser.Has("--json"));
  // Exits 0 even when the load checks refuse the file: the refusal is reported as fields, not as
  // an exit status.
  return 0;
}
