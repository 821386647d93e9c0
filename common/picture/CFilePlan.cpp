/*
 * Collects a command's inputs and outputs; Check then tests them in order and stops at the first
 * problem: every input, then each output for writability and for clashes with any input or an
 * earlier output.
 */
#include "common/picture/CFilePlan.h"

#include "common/picture/CFileKind.h"
#include "common/picture/CFileReplace.h"

void CFilePlan::Input(const std::string& path, const char* what) { m_inputs.push_back({path, what}); }

void CFilePlan::Output(const std::string& path, const char* what, CFileReplace::EDash dash) {
  // Only the dash meant as standard output is dropped; with EDash::File "-" stays a file to check.
  if (dash == CFileReplace::EDash::StandardOutput && path == CFileReplace::kStandardOutput) return;
  m_outputs.push_back({path, what});
}

bool CFilePlan::Check(std::string& message) const {
  std::string why;
  for (const CEntry& input : m_inputs) {
    if (!CFileKind::CheckInput(input.m_path, why)) {
      message = "cannot read " + input.m_path + ": " + why;
      return false;
    }
  }
  for (std::size_t i = 0; i < m_outputs.size(); ++i) {
    const CEntry& output = m_outputs[i];
    CFileKind::EOutput kind;
    std::string resolved;
    // For a FIFO this opens and holds a writing descriptor that CFileReplace::Open later takes.
    if (!CFileKind::CheckOutput(output.m_path, kind, resolved, why)) {
      message = "cannot write " + output.m_path + ": " + why;
      return false;
    }
    if (kind == CFileKind::EOutput::Direct) continue;  // /dev/null may well be given twice
    for (const CEntry& input : m_inputs) {
      if (CFileKind::SameFile(output.m_path, input.m_path)) {
        message = std::string("refused: ") + output.m_what + " " + output.m_path + " is also " + input.m_what +
                  ", it would be replaced";
        return false;
      }
    }
    // Comparing only with earlier outputs tests each pair once.
    for (std::size_t j = 0; j < i; ++j) {
      if (CFileKind::SameFile(output.m_path, m_outputs[j].m_path)) {
        message = std::string("refused: ") + output.m_what + " and " + m_outputs[j].m_what + " name the same file " +
                  output.m_path;
        return false;
      }
    }
  }
  return true;
}
