#pragma once
// WAV measurement recordings: the metadata reader and the writer with its tags.
#include <cstdint>
#include <string>
#include <vector>

class CWave {
 public:
  static constexpr int32_t kFieldSize = 1024;   // metadata texts: 1023 bytes and a NUL
  static constexpr int32_t kNewTextSize = 520;  // texts to write: 519 bytes and a NUL

  // Results of ReadWaveInfo.
  static constexpr int32_t kReadOk = 1;
  static constexpr int32_t kNotWave = 2;
  static constexpr int32_t kShortRead = 4;
  static constexpr int32_t kNoMemory = 7;
  static constexpr int32_t kTooManyChunks = 8;  // more than WaveBytes::kMaxChunks chunks

  CWave();
  virtual ~CWave() = default;
  CWave(const CWave&) = delete;
  CWave& operator=(const CWave&) = delete;

  // Reader
  int32_t ReadWaveInfo(const char* path, bool readTags = true);
  void ParseInfoList(const uint8_t* contents, uint64_t length);
  void ParseId3Tag(const uint8_t* tag, uint64_t chunkLength);
  int32_t CountTags() const;
  void ClearRecord();

  // Writer
  void InitWave();
  // channels: 1, or 2 written interleaved by WriteSample.
  bool CreateWave(const char* path, int32_t channels = 1);
  bool WriteSample(int16_t sample);
  bool CloseWave(bool writeTags);
  bool WriteTags();
  bool BuildInfoList(std::vector<uint8_t>& list) const;
  bool BuildId3Tag(std::vector<uint8_t>& tag) const;
  bool IsWriting() const { return m_writing; }
  // Why the last CloseWave failed: "cannot write PATH: reason".
  const std::string& WriteError() const { return m_writeError; }

  // Metadata record, in declared order.
  char m_title[kFieldSize];
  char m_subtitle[kFieldSize];
  char m_album[kFieldSize];
  char m_artist[kFieldSize];
  char m_albumArtist[kFieldSize];
  char m_performer[kFieldSize];
  char m_composer[kFieldSize];
  char m_comment[kFieldSize];
  char m_rights[kFieldSize];
  char m_encoderSettings[kFieldSize];
  char m_genre[kFieldSize];
  int32_t m_year;
  int32_t m_track;
  int32_t m_trackTotal;
  int32_t m_disc;
  int32_t m_discTotal;
  int32_t m_rating;
  int32_t m_tagCount;

  // What the last read saw, for information only.
  uint32_t m_riffSize;
  uint64_t m_fileSize;
  uint16_t m_formatTag;
  uint16_t m_channels;
  uint32_t m_sampleRate;
  uint16_t m_blockAlign;
  uint16_t m_bitsPerSample;
  uint32_t m_factSamples;
  uint32_t m_dataSize;   // as the last data chunk's header states it
  uint64_t m_dataHeld;   // bytes of data the file really holds, every data chunk counted
  uint16_t m_subFormat;  // the extensible format's sub-format tag; else the format tag

  // Writer state.
  uint32_t m_dataBytes;
  int32_t m_newRate;
  int32_t m_newChannels;
  int32_t m_newBits;
  int32_t m_newYear;
  char m_newAlbum[kNewTextSize];
  char m_newArtist[kNewTextSize];
  char m_newTitle[kNewTextSize];
  char m_newComment[kNewTextSize];
  char m_newSubtitle[kNewTextSize];

 private:
  void ClearReadInfo();
  int32_t ReadFormatChunk(class CWaveReadFile& file);
  int32_t WalkChunks(CWaveReadFile& file, bool readTags);
  void ParseId3Frame(const char* id, const uint8_t* body, uint32_t size);
  void AbortWave();

  bool m_writing;
  std::string m_path;            // the file the finished recording replaces
  std::vector<uint8_t> m_bytes;  // the whole file, written in one go by CloseWave
  std::string m_writeError;
};
