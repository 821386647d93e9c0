// The metadata parsers of CWave: the RIFF INFO list and the ID3v2 tag.
#include <cstring>

#include "common/CUtil.h"
#include "wave/CWave.h"
#include "wave/Id3Frames.h"
#include "wave/TagText.h"
#include "wave/WaveBytes.h"

using namespace WaveBytes;

namespace {

constexpr uint64_t kInfoEntryHeader = 8;
constexpr uint32_t kMaxInfoText = 1024;
constexpr uint32_t kMaxInfoNumber = 16;
constexpr size_t kTitleFromComment = 520;
constexpr uint64_t kId3HeaderSize = 10;
constexpr uint64_t kFrameHeaderSize = 10;
constexpr uint8_t kId3v23 = 3;
constexpr uint8_t kId3v24 = 4;
constexpr uint8_t kTagUnsynchronised = 0x80;
constexpr uint8_t kTagExtendedHeader = 0x40;
constexpr uint32_t kMaxNumberDigits = 9;
constexpr int kYearDigits = 4;
constexpr int kTrackDigits = 4;

enum class Rule { IfBlank, IfLonger };

// "Replace when at least as long": of an INAM and a TIT2 the longer text wins, a tie goes to the tag.
void Store(char* field, const std::string& text, Rule rule) {
  if (CUtil::IsBlank(text.c_str())) return;
  // IfBlank keeps the first non-blank text a field receives; IfLonger replaces it whenever the new
  // text is at least as long, so a later text of equal length wins.
  if (rule == Rule::IfBlank ? CUtil::IsBlank(field) : text.size() >= std::strlen(field))
    TagText::CopyBounded(field, CWave::kFieldSize, text);
}

int32_t NumberOf(const std::string& text) { return TagText::LeadingNumber(text.data(), text.size(), kMaxNumberDigits); }

// "3/12" gives 3 and 12; each part fills only a field that is still 0.
void StorePair(const std::string& text, int32_t& first, int32_t& second) {
  const int32_t a = NumberOf(text);
  const size_t slash = text.find('/');
  // For "3/12" the text after the slash is read on its own; without a slash the second number is 0
  // and fills nothing.
  const int32_t b = slash == std::string::npos ? 0 : NumberOf(text.substr(slash + 1));
  if (a != 0 && first == 0) first = a;
  if (b != 0 && second == 0) second = b;
}

// Splits "description NUL value" of COMM and TXXX frames; the terminator is one
// or two zero bytes depending on the encoding.
void SplitDescription(uint8_t encoding, const uint8_t* bytes, size_t count, size_t& descLength, size_t& valueStart) {
  // Encodings 1 and 2 are the 16-bit ones, whose terminator is a zero pair at an even offset; 0
  // and 3 end at a single zero byte.
  const bool wide = encoding == 1 || encoding == 2;
  const size_t step = wide ? 2 : 1;
  for (size_t i = 0; i + step <= count; i += step) {
    if (bytes[i] == 0 && (!wide || bytes[i + 1] == 0)) {
      descLength = i;
      valueStart = i + step;
      return;
    }
  }
  // Without a terminator the whole text is the description and the value is empty.
  descLength = count;
  valueStart = count;
}

// Windows Media Player's star steps: 1, 64, 128, 196 and 255 stand for one to five stars.
int32_t StarsOf(uint8_t rating) {
  // 196 is at least 160 but below 224, so it gives 4 stars; anything below 32, such as 1, gives
  // one star.
  static constexpr uint8_t kStepFloor[] = {224, 160, 96, 32};
  for (int i = 0; i < 4; ++i)
    if (rating >= kStepFloor[i]) return 5 - i;
  return 1;
}

}  // namespace

void CWave::ParseInfoList(const uint8_t* contents, uint64_t n) {
  // The record is cleared first, so fields set by any chunk parsed earlier are dropped; only tags
  // parsed after this list add to it.
  ClearRecord();
  struct TextEntry {
    const char* id;
    char* field;
  };
  // ICOP and ISFT both fill m_rights; only the first non-blank one is kept, since a text field is
  // written only while blank.
  const TextEntry texts[] = {{"INAM", m_title},   {"IART", m_artist}, {"IPRD", m_album}, {"IGNR", m_genre},
                             {"ICMT", m_comment}, {"ICOP", m_rights}, {"ISFT", m_rights}};
  uint64_t pos = 0;
  // A full eight-byte entry header must fit before the end; a list of eight bytes or fewer yields
  // nothing.
  while (n > kInfoEntryHeader && pos < n - kInfoEntryHeader) {
    const uint8_t* entry = contents + pos;
    const uint32_t length = ReadLe32(entry + 4);
    const bool isNumber = SameIdNoCase(entry, "ICRD") || SameIdNoCase(entry, "ITRK");
    char* field = nullptr;
    for (const TextEntry& t : texts)
      if (SameIdNoCase(entry, t.id)) field = t.field;
    if (field == nullptr && !isNumber) {
      ++pos;  // resynchronises after odd-sized entries written without a pad byte
      continue;
    }
    // An entry that claims more than the rest of the list ends the list.
    if (length > n - pos - kInfoEntryHeader) break;
    // An entry longer than kMaxInfoText, or kMaxInfoNumber for ICRD and ITRK, is not stored; the
    // scan resumes four bytes on and then moves byte by byte to the next identifier it knows.
    if (length > (isNumber ? kMaxInfoNumber : kMaxInfoText)) {
      pos += 4;
      continue;
    }
    const uint8_t* body = entry + kInfoEntryHeader;
    const char* text = reinterpret_cast<const char*>(body);
    // A text field is filled only while still blank, so the first entry for it wins; ICRD and ITRK
    // keep their first number, read from at most four leading digits.
    if (field != nullptr && CUtil::IsBlank(field)) {
      TagText::CopyBounded(field, kFieldSize, TagText::DecodeUtf8(body, length));
    } else if (SameIdNoCase(entry, "ICRD") && m_year == 0) {
      m_year = TagText::LeadingNumber(text, length, kYearDigits);
    } else if (SameIdNoCase(entry, "ITRK") && m_track == 0) {
      m_track = TagText::LeadingNumber(text, length, kTrackDigits);
    }
    // An odd length leaves pos on the pad byte, which the unknown-identifier branch above then
    // steps over.
    pos += kInfoEntryHeader + length;
  }
  // With no INAM the title falls back to the comment, bounded to kTitleFromComment bytes.
  if (CUtil::IsBlank(m_title)) TagText::CopyBounded(m_title, kTitleFromComment, m_comment);
}

void CWave::ParseId3Tag(const uint8_t* tag, uint64_t c) {
  // Fewer than ten bytes cannot hold the header: the version at byte 3, flags at 5, the sync-safe
  // size at 6 to 9.
  if (c < kId3HeaderSize) return;
  const uint8_t version = tag[3];
  // Version 2.2 has three-letter frames of another layout; later ones are unknown.
  if (version != kId3v23 && version != kId3v24) return;
  const uint8_t flags = tag[5];
  const uint64_t size = ReadSyncSafe32(tag + 6);
  // A size larger than the chunk rejects the tag; one within ten bytes of it is cut at the chunk's
  // end below.
  if (size > c) return;
  // Frames end with the tag, and never beyond the chunk that holds it.
  const uint64_t end = kId3HeaderSize + size < c ? kId3HeaderSize + size : c;
  // Version 2.3 unsynchronises the whole tag, frame headers included: undone
  // before the frames are walked. Version 2.4 does it frame by frame.
  std::vector<uint8_t> restored;
  if (version == kId3v23 && (flags & kTagUnsynchronised) != 0) {
    restored.assign(tag, tag + kId3HeaderSize);
    const std::vector<uint8_t> body = Id3Frames::Resynchronise(tag + kId3HeaderSize, end - kId3HeaderSize);
    restored.insert(restored.end(), body.begin(), body.end());
    tag = restored.data();
  }
  // After resynchronisation the walk is bounded by the restored copy, and tag points into it, so
  // restored must live as long as the loop.
  const uint64_t last = restored.empty() ? end : restored.size();
  uint64_t pos = kId3HeaderSize;
  if ((flags & kTagExtendedHeader) != 0 && pos + 4 <= last) {
    // 2.3 counts the extended header without its size field, 2.4 with it.
    pos += version == kId3v23 ? 4 + uint64_t(ReadBe32(tag + pos)) : uint64_t(ReadSyncSafe32(tag + pos));
  }
  const bool allUnsynchronised = version == kId3v24 && (flags & kTagUnsynchronised) != 0;
  // A zero byte where an identifier should start marks padding and ends the frames.
  while (pos + kFrameHeaderSize <= last && tag[pos] != 0) {
    const uint8_t* frame = tag + pos;
    const uint32_t frameSize = Id3Frames::FrameSize(version, frame + 4);
    // With last at 100 and pos at 80, any frame size above 10 ends the walk.
    if (frameSize > last - pos - kFrameHeaderSize) break;
    const Id3Frames::CBody body =
        Id3Frames::Contents(version, frame[9], allUnsynchronised, frame + kFrameHeaderSize, frameSize);
    // Frames whose contents come out empty are skipped, so ParseId3Frame can always read body[0]
    // as the encoding.
    if (body.m_size > 0) {
      char id[5] = {char(frame[0]), char(frame[1]), char(frame[2]), char(frame[3]), 0};
      ParseId3Frame(id, body.Data(), body.m_size);
    }
    pos += kFrameHeaderSize + frameSize;
  }
}

void CWave::ParseId3Frame(const char* id, const uint8_t* body, uint32_t size) {
  struct TextFrame {
    const char* id;
    char* field;
    Rule rule;
  };
  const TextFrame texts[] = {
      {"TIT2", m_title, Rule::IfLonger},           {"TIT3", m_subtitle, Rule::IfLonger},
      {"TPE1", m_artist, Rule::IfLonger},          {"TPE2", m_albumArtist, Rule::IfLonger},
      {"TCON", m_genre, Rule::IfLonger},           {"TCOM", m_composer, Rule::IfLonger},
      {"TALB", m_album, Rule::IfLonger},           {"TOAL", m_album, Rule::IfLonger},
      {"TSOA", m_album, Rule::IfLonger},           {"TCOP", m_rights, Rule::IfBlank},
      {"TPUB", m_rights, Rule::IfLonger},          {"TSSE", m_encoderSettings, Rule::IfBlank},
      {"TENC", m_encoderSettings, Rule::IfLonger},
  };
  const uint8_t* id8 = reinterpret_cast<const uint8_t*>(id);
  const uint8_t encoding = body[0];
  const uint8_t* text = body + 1;
  const size_t textSize = size - 1;
  // The first matching text frame ends the call; TALB, TOAL and TSOA all fill the album under
  // IfLonger, so the longest wins and a tie goes to the later one.
  for (const TextFrame& t : texts) {
    if (SameId(id8, t.id)) {
      Store(t.field, TagText::DecodeId3(encoding, text, textSize), t.rule);
      return;
    }
  }
  if (SameId(id8, "TYER") || SameId(id8, "TORY") || SameId(id8, "TDRC") || SameId(id8, "TDRL")) {
    // Any year frame with a non-zero number overrides a year already set, so the last such frame
    // decides.
    const int32_t year = NumberOf(TagText::DecodeId3(encoding, text, textSize));
    if (year != 0) m_year = year;
  } else if (SameId(id8, "TRCK")) {
    StorePair(TagText::DecodeId3(encoding, text, textSize), m_track, m_trackTotal);
  } else if (SameId(id8, "TPOS")) {
    StorePair(TagText::DecodeId3(encoding, text, textSize), m_disc, m_discTotal);
  } else if (SameId(id8, "COMM") && size >= 4) {
    size_t descLength = 0;
    size_t valueStart = 0;
    // COMM holds the encoding, a three-byte language, then description and text, hence the split
    // at body + 4; description "x" and text "y" store "x-y".
    SplitDescription(encoding, body + 4, size - 4, descLength, valueStart);
    const std::string desc = TagText::DecodeId3(encoding, body + 4, descLength);
    const std::string value = TagText::DecodeId3(encoding, body + 4 + valueStart, size - 4 - valueStart);
    Store(m_comment, desc.empty() ? value : desc + "-" + value, Rule::IfLonger);
  } else if (SameId(id8, "TXXX")) {
    size_t descLength = 0;
    size_t valueStart = 0;
    SplitDescription(encoding, text, textSize, descLength, valueStart);
    const std::string desc = TagText::DecodeId3(encoding, text, descLength);
    const std::string value = TagText::DecodeId3(encoding, text + valueStart, textSize - valueStart);
    // Descriptions match regardless of case; TOTALTRACKS overrides a total from TRCK, while RATING
    // fills only an unset rating.
    if (CUtil::CompareNoCase(desc.c_str(), "PERFORMER") == 0)
      Store(m_performer, value, Rule::IfBlank);
    else if (CUtil::CompareNoCase(desc.c_str(), "COMPOSER") == 0)
      Store(m_composer, value, Rule::IfBlank);
    else if (CUtil::CompareNoCase(desc.c_str(), "TOTALTRACKS") == 0 && NumberOf(value) != 0)
      m_trackTotal = NumberOf(value);
    else if (CUtil::CompareNoCase(desc.c_str(), "RATING") == 0 && m_rating == 0)
      m_rating = NumberOf(value);
  } else if (SameId(id8, "POPM")) {
    // POPM holds a Latin-1 e-mail text, its NUL, then a one-byte rating; a rating of 0 is ignored.
    const size_t email = strnlen(reinterpret_cast<const char*>(body), size);
    if (email + 1 < size && body[email + 1] >= 1) {
      const std::string upper = TagText::Latin1ToUtf8(body, email);
      std::vector<char> shout(upper.size() + 1, 0);
      // The e-mail text is uppercased, so the match ignores case; only a rater containing "MEDIA
      // PLAYER" sets the stars.
      CUtil::UpperTransliterate(upper.c_str(), shout.data(), static_cast<int32_t>(shout.size()));
      if (std::strstr(shout.data(), "MEDIA PLAYER") != nullptr) m_rating = StarsOf(body[email + 1]);
    }
  }
}
