/*
 * Turns the command line into an Options value and supplies the help texts. ParseOptions walks the
 * words once and looks each one up in kOptions by name or alias. When the rule has a value, it
 * takes the next word; the rule's apply function then sets Options fields and marks in Seen what
 * was asked for. Options marked with rank may take a following number as a hall of fame place.
 * Once all words are read, Conflicts checks which requests clash, and only then is the mode chosen
 * from Seen; --help and --version skip both steps.
 */
#include "host/options.h"

#include <optional>
#include <string_view>

#include "host/hall_of_fame.h"
#include "host/player_name.h"

namespace gorimon {

// Five ways to run the program; Usage adds the keys and what each option means.
const char* Synopsis() {
  return "usage: gorimon [--lang ja|en] [--scale N] [--fullscreen] [--no-save] [--record FILE] [--trace FILE]\n"
         "       gorimon [--lang ja|en] [--scale N] [--fullscreen] --watch SCRIPT | --watch-best [N]\n"
         "       gorimon [--lang ja|en] --replay SCRIPT [--trace FILE]\n"
         "       gorimon --scores | [--name NAME] --submit URL [N]\n"
         "       gorimon --help | --version\n";
}

const char* Usage() {
  return "\n"
         "Steer the old ramen-shop owner round his shop, collect the toppings each\n"
         "customer orders, and keep away from the cooks.\n"
         "\n"
         "keys:\n"
         "  arrow keys, W A S D,         walk\n"
         "    keypad 2 4 6 8\n"
         "  Enter                        start a game (in a menu or the demo)\n"
         "  Space                        watch the demo (in a menu)\n"
         "  Esc                          pause and resume\n"
         "  F1                           how to play (pauses the game)\n"
         "  M                            sound off and on\n"
         "  - and +                      volume down and up\n"
         "  F11, Alt+Enter               fullscreen on and off\n"
         "  Ctrl+Q                       quit (closing the window does too; the high score is kept)\n"
         "\n"
         "watching a recording:\n"
         "  1 2 3 4                      1, 2, 4 or 8 times real speed ([ and ] step it)\n"
         "  N, Tab                       skip to the next game\n"
         "  Esc                          pause; once it has ended, quit\n"
         "  Enter                        once it has ended, play a game of your own\n"
         "\n"
         "gamepad:\n"
         "  D-pad, left stick            walk\n"
         "  Start, A                     Enter\n"
         "  X                            Space\n"
         "  Back/Select, B               Esc\n"
         "\n"
         "options:\n"
         "  --lang ja|en     the game's texts in Japanese (as designed) or English\n"
         "  --scale N        window enlarged N times (1 to 8)\n"
         "  --fullscreen     start in fullscreen\n"
         "  --no-save        neither read nor save the high score, keep no recordings,\n"
         "                   enter no hall of fame, write no settings\n"
         "  --record FILE    write the game's inputs as a replay script ('-' for stdout)\n"
         "  --trace FILE     write the state trace, of the window's game or of a replay\n"
         "                   ('-' for stdout)\n"
         "  --watch SCRIPT   watch a recording (a replay script) in the window\n"
         "  --watch-best [N] watch the hall of fame's game N (1, the best, by default)\n"
         "  --scores         print the hall of fame: the ten best games played here\n"
         "  --name NAME      your name in the hall of fame and on a board (1 to 16\n"
         "                   characters; else the settings' name, else the account's)\n"
         "  --submit URL [N] send the hall of fame's game N (1 by default) to the board\n"
         "                   server at URL (http or https), which proves its score\n"
         "  --replay SCRIPT  run a replay script with no window ('-' reads stdin)\n"
         "  --help           show this help\n"
         "  --version        show the version\n"
         "\n"
         "--lang, --scale and --fullscreen are kept for the next run, as are F11, M,\n"
         "- and + and the window's size, in $XDG_CONFIG_HOME/gorimon/settings.ini\n"
         "(~/.config/gorimon/settings.ini), a file you can edit.\n";
}

namespace {

// What the command line asked for beyond the values it set, for the checks
// of what goes together.
struct Seen {
  // windowOption is set by --scale and --fullscreen only. --record has no flag: its non-empty file
  // name stands for it in the checks.
  bool replay = false, watch = false, trace = false, windowOption = false, scores = false, submit = false;
};

// One option: its names, what its value is (for the message when it is
// missing; none for a flag), and what it does with it. False with a message
// for a bad value. `rank`: it may be followed by a rank in the hall of
// fame, taken when the next word is a number.
struct OptionRule {
  std::string_view name, alias;
  const char* value;
  bool (*apply)(const std::string& value, Options& o, Seen& seen, std::string* error);
  // Only --watch-best and --submit carry rank. After apply succeeds, a following all-digit word
  // becomes the place; any other word is left to be read as the next option.
  bool rank = false;
};

// An empty word is not all digits, and neither is a word with a sign or space, so a word such as
// '-1' is read as an option rather than a rank.
bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

constexpr const char* kScriptValue = "a script file name ('-' for standard input)";
constexpr const char* kOutputValue = "a file name ('-' for standard output)";

// Each apply that can refuse its value fills the error first. The others return true, often
// through a chained assignment that also marks Seen.
constexpr OptionRule kOptions[] = {
    {"--help", "-h", nullptr, [](const std::string&, Options& o, Seen&, std::string*) {
       o.mode = Options::Help;
       return true;
     }},
    {"--version", "", nullptr, [](const std::string&, Options& o, Seen&, std::string*) {
       // --help wins in either order: --version never overwrites Help, and --help overwrites
       // Version.
       if (o.mode != Options::Help) o.mode = Options::Version;
       return true;
     }},
    {"--replay", "", kScriptValue, [](const std::string& v, Options& o, Seen& seen, std::string*) {
       o.script = v;
       return seen.replay = true;
     }},
    {"--watch", "", kScriptValue, [](const std::string& v, Options& o, Seen& seen, std::string*) {
       o.script = v;
       // --replay and --watch share o.script; giving both is refused in Conflicts.
       return seen.watch = true;
     }},
    {"--watch-best", "", nullptr,
     [](const std::string&, Options& o, Seen& seen, std::string*) { return o.watchBest = seen.watch = true; }, true},
    {"--scores", "", nullptr, [](const std::string&, Options&, Seen& seen, std::string*) {
       return seen.scores = true;
     }},
    {"--submit", "", "the board server's address (http:// or https://)",
     [](const std::string& v, Options& o, Seen& seen, std::string*) {
       // The address's scheme is checked only in Conflicts, after every word has been read.
       o.submitUrl = v;
       return seen.submit = true;
     },
     true},
    {"--name", "", "a name of 1 to 16 characters", [](const std::string& v, Options& o, Seen&, std::string* error) {
       std::string why;
       // On success the normalised name goes to o.name; on failure the reason is prefixed with the
       // option's name.
       const bool ok = NormalisePlayerName(v, &o.name, &why);
       if (!ok) *error = "--name: " + why;
       return ok;
     }},
    {"--trace", "", kOutputValue, [](const std::string& v, Options& o, Seen& seen, std::string*) {
       o.trace = v;
       // --trace marks Seen as well as storing the file name, because Conflicts asks whether it
       // was given.
       return seen.trace = true;
     }},
    {"--record", "", kOutputValue, [](const std::string& v, Options& o, Seen&, std::string*) {
       o.record = v;
       return true;
     }},
    {"--scale", "", "a whole number from 1 to 8", [](const std::string& v, Options& o, Seen& seen, std::string* error) {
       // Only a single digit from 1 to 8 passes, so '08', '10' and '9' are refused. The digit's
       // value is then the scale: '3' - '0' gives 3.
       if (v.size() != 1 || v[0] < '1' || v[0] > '8') {
         *error = "--scale takes a whole number from 1 to 8, not '" + v + "'";
         return false;
       }
       o.window.scale = v[0] - '0';
       o.given.scale = true;
       return seen.windowOption = true;
     }},
    {"--lang", "", "ja or en", [](const std::string& v, Options& o, Seen&, std::string* error) {
       const std::optional<Language> language = LanguageFromTag(v);
       // The error is filled only for an unknown tag, and the return value is the same test. So
       // given.language is true exactly when a language was set.
       if (!language) *error = "--lang takes ja or en, not '" + v + "'";
       if (language) o.language = *language;
       return o.given.language = language.has_value();
     }},
    {"--fullscreen", "", nullptr, [](const std::string&, Options& o, Seen& seen, std::string*) {
       // One chained assignment sets fullscreen, marks it given and marks a window option,
       // yielding true.
       return o.window.fullscreen = o.given.fullscreen = seen.windowOption = true;
     }},
    // Harmless with --replay and --watch, which never save.
    {"--no-save", "", nullptr, [](const std::string&, Options& o, Seen&, std::string*) {
       // Nothing in Seen changes, so --no-save clashes with no mode.
       o.window.keepHighScore = false;
       return true;
     }},
};

// The options that do not go together: a message, or empty.
std::string Conflicts(const Options& o, const Seen& seen) {
  // The checks run in order and return the first clash found. For example, --replay with --scale
  // passes this check and stops at the next.
  if (seen.replay && seen.watch) return "--replay and --watch do not go together";
  if (seen.replay && (seen.windowOption || !o.record.empty()))
    return "--replay runs without a window: --scale, --fullscreen and --record do not apply";
  // --watch-best counts here too, since it sets seen.watch.
  if (seen.watch && (seen.trace || !o.record.empty())) return "--watch shows a recording: --record and --trace do not apply";
  // Only both set to '-' clash; two files, or one '-' and one file, pass.
  if (o.trace == "-" && o.record == "-") return "--record and --trace cannot both write to standard output";
  // The bools add as 0 or 1, so two or more of the four modes give a sum above 1; --scores with
  // --submit gives 2.
  if (seen.scores + seen.submit + seen.replay + seen.watch > 1)
    return "--scores, --submit, --replay and --watch each do a different thing: one at a time";
  if ((seen.scores || seen.submit) && (seen.windowOption || seen.trace || !o.record.empty()))
    return "--scores and --submit open no window: --scale, --fullscreen, --record and --trace do not apply";
  if (seen.submit && o.submitUrl.rfind("http://", 0) != 0 && o.submitUrl.rfind("https://", 0) != 0)
    return "--submit takes an http:// or https:// address, not '" + o.submitUrl + "'";
  return {};
}

}  // namespace

// Works on a local Options and copies it to out only at the end. Every failure returns earlier
// with error filled and out untouched.
bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error) {
  Options o;
  Seen seen;
  // The body moves i past a value or rank word, so each word is read once, as an option, its value
  // or its rank.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const OptionRule* rule = nullptr;
    // There is no break, so the last match would win; each name here is distinct, so at most one
    // rule matches.
    for (const OptionRule& r : kOptions)
      if (a == r.name || (!r.alias.empty() && a == r.alias)) rule = &r;
    if (!rule) {
      *error = "unknown option '" + a + "'";
      return false;
    }
    std::string value;
    if (rule->value) {
      // Any next word is taken as the value, even one that looks like an option. For example,
      // '--trace --scale' makes the trace file '--scale'.
      if (i + 1 >= args.size()) {
        *error = "option " + a + " needs a value";
        return false;
      }
      value = args[++i];
      // An empty word is refused with the rule's description of the value it needs.
      if (value.empty()) {
        *error = a + " needs " + rule->value;
        return false;
      }
    }
    if (!rule->apply(value, o, seen, error)) return false;
    if (rule->rank && i + 1 < args.size() && AllDigits(args[i + 1])) {
      const std::string& n = args[++i];
      // The size test comes first, so stoi only sees six digits at most (up to 999999) and stays
      // within int range. '0' and '000' are refused as below 1.
      if (n.size() > 6 || std::stoi(n) < 1) {
        *error = a + " takes a place in the hall of fame (1 to " + std::to_string(kFameSize) + "), not '" + n + "'";
        return false;
      }
      // A later ranked option's number replaces an earlier one.
      o.fameRank = std::stoi(n);
    }
  }
  // With Help or Version, conflicts are not checked, so '--help' alongside any other options still
  // succeeds.
  if (o.mode != Options::Help && o.mode != Options::Version) {
    if (std::string conflict = Conflicts(o, seen); !conflict.empty()) {
      *error = conflict;
      return false;
    }
    // Once Conflicts has passed, at most one of these is set, so their order does not matter. With
    // none set, the mode stays at Options' default.
    if (seen.replay) o.mode = Options::Replay;
    if (seen.watch) o.mode = Options::Watch;
    if (seen.scores) o.mode = Options::Scores;
    if (seen.submit) o.mode = Options::Submit;
  }
  *out = o;
  return true;
}

}  // namespace gorimon
