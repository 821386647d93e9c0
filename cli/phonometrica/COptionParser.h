#pragma once
// The options of a phonometrica-cli command: "--name value", "--flag" and
// short aliases ("-o value"). Each command declares what it accepts; anything
// else is refused with a message.

#include <cstddef>
#include <string>
#include <vector>

struct COptionRule {
  const char* m_name;   // "--fmin"
  const char* m_alias;  // "-o", or nullptr
  bool m_takesValue;
  const char* m_help;  // one line for the usage text
};

class COptionParser {
 public:
  COptionParser(const COptionRule* rules, size_t count) : m_rules(rules), m_count(count) {}

  static constexpr const char* kEndOfOptions = "--";

  // argv[0] is the first argument after the command's name. False, with
  // Error() set, on an unknown option or a missing value (a value that starts
  // with "--" is taken for a forgotten one). Arguments that are
  // not options (file names; everything after "--") are kept as operands.
  bool Parse(int argc, char** argv);
  const std::vector<std::string>& Operands() const { return m_operands; }
  // False, with Error() set, when more than `most` operands were given.
  bool TakeOperands(size_t most);
  bool Has(const char* name) const;
  // Whether the command accepts the option at all.
  bool Declares(const char* name) const { return Find(name) != nullptr; }
  // The option's text, or `fallback` when it was not given.
  const char* Text(const char* name, const char* fallback = nullptr) const;
  // The option as a number (`fallback` when not given); false, with Error()
  // set, when the text is not a whole finite number.
  bool Number(const char* name, double fallback, double& value);
  const std::string& Error() const { return m_error; }
  // The usage lines of the declared options.
  std::string Usage() const;

 private:
  const COptionRule* Find(const char* argument) const;

  const COptionRule* m_rules;
  size_t m_count;
  std::vector<std::pair<std::string, std::string>> m_given;  // name, value
  std::vector<std::string> m_operands;
  std::string m_error;
};
