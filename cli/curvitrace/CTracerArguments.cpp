/*
 * Parses the tracer's command line: one input file, the output, rows and PNG paths, an overwrite
 * flag, and an optional box given as four comma-separated edges. Any error stops parsing at once
 * and leaves a one-line message.
 */
#include "cli/curvitrace/CTracerArguments.h"

#include "common/CClassicLocale.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr int kBoxEdges = 4;

bool ParseBox(const char* text, CPictureBox& box) {
  const CClassicLocale classic;
  double edges[kBoxEdges] = {};
  const char* at = text;
  for (int i = 0; i < kBoxEdges; ++i) {
    char* end = nullptr;
    edges[i] = std::strtod(at, &end);
    if (end == at || !std::isfinite(edges[i])) return false;
    const char expected = i + 1 < kBoxEdges ? ',' : '\0';
    // Each edge must end at a comma, and the last at the string's end.
    if (*end != expected) return false;
    at = end + 1;
  }
  box = {edges[0], edges[1], edges[2], edges[3]};
  // The box needs positive width and height: "10,20,110,220" passes, while "10,20,10,30" is
  // refused.
  return box.m_right > box.m_left && box.m_bottom > box.m_top;
}
}  // namespace

bool CTracerArguments::Parse(int argc, char** argv, std::string& error) {
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;  // what follows is a file name, even "-x.png"
      continue;
    }
    const bool hasValue = i + 1 < argc;
    // Takes the next argument as the value and advances i past it; returns false when no argument
    // is left.
    auto value = [&](std::string& target) {
      if (!hasValue) return false;
      target = argv[++i];
      return true;
    };
    bool ok = true;
    if (optionsEnded) {
      if (!m_input.empty()) {
        error = "unexpected argument " + argument;
        return false;
      }
      m_input = argument;
    } else if (argument == "-o" || argument == "--output")
      ok = value(m_output);
    else if (argument == "--rows")
      ok = value(m_rowsPath);
    else if (argument == "--png")
      ok = value(m_pngPath);
    else if (argument == "--overwrite")
      m_overwrite = true;
    else if (argument == "--box") {
      std::string text;
      ok = value(text) && ParseBox(text.c_str(), m_box);
      m_hasBox = true;
      if (!ok) {
        error = "--box needs LEFT,TOP,RIGHT,BOTTOM with RIGHT > LEFT and BOTTOM > TOP";
        return false;
      }
    } else if (argument.size() > 1 && argument[0] == '-') {
      error = "unknown option " + argument;
      return false;
    } else if (m_input.empty())
      m_input = argument;
    else {
      error = "unexpected argument " + argument;
      return false;
    }
    // Only a missing value reaches here, since a bad box has already returned.
    if (!ok) {
      error = argument + " needs a value";
      return false;
    }
  }
  if (m_input.empty()) {
    error = "no input file given";
    return false;
  }
  return true;
}
