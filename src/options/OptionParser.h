#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace joystick_udp {

// The option grammar the three programs share. Options come first: each argument that starts with
// "--", or is "-h", up to a lone "--", which ends them; the arguments after them are the plain
// ones, read exactly as a command line without options. A value follows its option as the next
// argument or after '=' ("--device 2", "--device=2"); an option that takes a value is given once.
// --help (or -h) and --version end the reading at once, whatever follows them.
//
// Declare the options with flag(), value(), path() and optional(), then call parse() once. It
// prints its own error lines on standard error. What it read can be said again (restated()), for
// a start of the program with the same command line elsewhere (at a logon, as a service).
class OptionParser {
 public:
  enum class Outcome { Proceed, Help, Version, Refused };

  // Whether the outcome ends the reading of a command line that keeps --help and --version as two
  // flags: Help and Version set theirs and the result true, Refused the result false; false for
  // Proceed, where the caller reads on.
  static bool ended(Outcome outcome, bool& help, bool& version, bool& result);

  // usage is what the usage line after "Unknown option" shows after the program path.
  OptionParser(const char* program, const char* usage);
  OptionParser(const OptionParser&) = delete;
  OptionParser& operator=(const OptionParser&) = delete;

  // An option without a value, which sets the flag, or with one, which points text at it. The
  // targets must outlive parse().
  void flag(const char* name, bool& set);
  void value(const char* name, const char*& text);
  // A value that names a file, which a start elsewhere must find from another folder.
  void path(const char* name, const char*& text);
  // An option whose value may be left out: the next argument is taken only when it is one of
  // words (null-terminated); given alone, text is "". "--name=text" takes any text.
  void optional(const char* name, const char* const* words, const char*& text);

  // How options go together, declared beside them and checked by parse() once every option is
  // read, in the order declared. name goes only with one of others ("Option <name> goes with
  // <the first of others>[, <why>]"); name does not go with other ("Option <name> does not go
  // with <other>[, <why>]").
  void needs(const char* name, std::vector<const char*> others, const char* why = nullptr);
  void excludes(const char* name, const char* other, const char* why = nullptr);

  // Reads the options in argv[1..argc). Refused, after printing why, for an unknown option, one
  // without its value, one that takes a value given twice, and options that do not go together.
  // Afterwards firstPlain() is the index of the first plain argument.
  Outcome parse(int argc, char* argv[]);
  int firstPlain() const { return firstPlain_; }

  // An option as parse() read it: its name, and its value (null for a flag; "" for an option
  // whose value may be left out, given alone).
  struct Given {
    const char* name = nullptr;
    const char* value = nullptr;
    bool path = false;      // declared with path()
    bool optional = false;  // declared with optional()
  };
  const std::vector<Given>& given() const { return given_; }

  // After parse(): the command line again, the options in the order given, each value apart from
  // its option (--log=a.log as --log a.log; an optional one's joined to it), every option that
  // leave() names left out, each path passed through to (to make it whole), and the plain
  // arguments after them, behind a lone "--" where one of them reads as an option.
  std::vector<std::string> restated(int argc, char* argv[], const std::vector<const char*>& leave,
                                    const std::function<std::string(const char*)>& to) const;

  // After parse(): the first plain argument that reads as an option ("--port" after the
  // address), which the user meant as one but put in the wrong place; null when there is none,
  // and after a lone "--", which makes every argument after it plain.
  const char* misplacedOption(int argc, char* argv[]) const;
  // Says where options go, after the line about what went wrong; nothing for null.
  static void sayMisplaced(const char* option);
  // After parse(): when the last option was one whose value may be left out, given alone, and a
  // plain argument follows it, the line that says which values it takes and what that argument
  // is read as instead (firstPlainIs: "the address"), for "--mavlink manaul ..."; empty
  // otherwise. Said after a usage line, or after the line that refuses the address.
  std::string noValueLine(int argc, char* argv[], const char* firstPlainIs) const;

 private:
  struct Option {
    const char* name = nullptr;
    bool* flag = nullptr;                // set for an option without a value
    const char** value = nullptr;        // set for an option with one
    const char* const* words = nullptr;  // for one whose value may be left out: the values
    bool path = false;                   // its value names a file
  };
  struct Relation {
    const char* name;
    std::vector<const char*> others;  // needs: one of them; excludes: the one
    bool excludes;
    const char* why;
  };
  void add(const Option& option);
  bool given(const char* name) const;
  // The declared relations hold; false after saying the first that does not.
  bool relationsHold() const;
  // The option the argument names, and its value, taking the next argument where it needs it;
  // null for an unknown one.
  const Option* read(int& i, int argc, char* argv[], const char*& text) const;
  // Takes the option's value; false after saying why it cannot.
  bool take(const Option& option, const char* argument, const char* text);

  const char* program_;
  const char* usage_;
  std::vector<Option> options_;
  std::vector<Relation> relations_;
  int firstPlain_ = 1;  // valid once parse() has run
  bool endedByDoubleDash_ = false;
  const Option* lastAlone_ = nullptr;  // the last option, when it may lack its value and did
  std::vector<Given> given_;
};

}  // namespace joystick_udp
