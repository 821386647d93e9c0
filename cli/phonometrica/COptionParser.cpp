/*
 * Reads a command's arguments against a table of option rules, sorting them into options with
 * their values and into operands. Parse must run first: Has, Text and Number then look up what it
 * stored, always under each option's long name even when its alias was written. Every failure
 * leaves a one-line message in m_error, and the caller passes it on. Usage builds the help lines
 * from the same table, so the accepted options and the help text cannot drift apart.
 */
#include "cli/phonometrica/COptionParser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// A linear search over the rules, matching either the long name or the alias. The first rule that
// matches wins.
const COptionRule* COptionParser::Find(const char* argument) const {
  for (size_t i = 0; i < m_count; ++i) {
    const COptionRule& optionRule = m_rules[i];
    if (std::strcmp(argument, optionRule.m_name) == 0 ||
        (optionRule.m_alias != nullptr && std::strcmp(argument, optionRule.m_alias) == 0)) {
      return &optionRule;
    }
  }
  return nullptr;
}

bool COptionParser::Parse(int argc, char** argv) {
  // Clearing first lets the parser be reused: a second Parse does not inherit the first one's
  // options, operands or error.
  m_given.clear();
  m_operands.clear();
  m_error.clear();
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    // Only the first "--" ends the options. Any later "--" fails this test and is kept as an
    // operand.
    if (!optionsEnded && std::strcmp(argv[i], kEndOfOptions) == 0) {
      optionsEnded = true;
      continue;
    }
    // A file name: anything after "--", or what does not begin with '-' ("-" alone is one).
    if (optionsEnded || argv[i][0] != '-' || argv[i][1] == '\0') {
      m_operands.emplace_back(argv[i]);
      continue;
    }
    const COptionRule* optionRule = Find(argv[i]);
    if (optionRule == nullptr) {
      m_error = std::string("unknown option: ") + argv[i];
      return false;
    }
    std::string value;
    if (optionRule->m_takesValue) {
      if (i + 1 >= argc) {
        m_error = std::string("missing value after ") + argv[i];
        return false;
      }
      // The value is taken as written, so "-3" or "-" is accepted as a value. Only a leading "--"
      // is refused below.
      value = argv[++i];
      // "--csv --force": the value forgotten, the next option taken for a file name.
      if (value.compare(0, 2, "--") == 0) {
        m_error = std::string("missing value after ") + argv[i - 1] + " (" + value + " is an option; write ./" + value +
                  " for a file of that name)";
        return false;
      }
    }
    // The value is stored under the rule's long name, so "-o x" is later found by
    // Text("--output"). A flag stores an empty value.
    m_given.emplace_back(optionRule->m_name, value);
  }
  return true;
}

bool COptionParser::TakeOperands(size_t most) {
  if (m_operands.size() <= most) {
    return true;
  }
  // Names the first operand past the limit: with most 1 and operands {a, b, c}, the message names
  // "b".
  m_error = "unexpected argument: " + m_operands[most];
  return false;
}

// A flag's stored value is "", whose c_str() is not null, so a given flag counts as present.
bool COptionParser::Has(const char* name) const { return Text(name) != nullptr; }

const char* COptionParser::Text(const char* name, const char* fallback) const {
  // The last occurrence wins, as usual for command lines.
  for (auto it = m_given.rbegin(); it != m_given.rend(); ++it) {
    if (it->first == name) {
      return it->second.c_str();
    }
  }
  return fallback;
}

bool COptionParser::Number(const char* name, double fallback, double& value) {
  const char* text = Text(name);
  if (text == nullptr) {
    value = fallback;
    return true;
  }
  char* end = nullptr;
  // strtod must use the whole text. "12k" leaves end on 'k' and "" leaves end == text, so both are
  // refused; "inf", "nan" and overflowing values fail isfinite.
  const double parsed = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(parsed)) {
    m_error = std::string("not a number for ") + name + ": " + text;
    return false;
  }
  value = parsed;
  return true;
}

// One line per rule in table order: two spaces, the name, ", alias" when there is one, a tab, then
// the help text.
std::string COptionParser::Usage() const {
  std::string usage;
  for (size_t i = 0; i < m_count; ++i) {
    const COptionRule& optionRule = m_rules[i];
    usage += "  ";
    usage += optionRule.m_name;
    if (optionRule.m_alias != nullptr) {
      usage += std::string(", ") + optionRule.m_alias;
    }
    usage += std::string("\t") + optionRule.m_help + "\n";
  }
  return usage;
}
