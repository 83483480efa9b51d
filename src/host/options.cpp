#include "host/options.h"

namespace gorimon {

const char* Synopsis() {
  return "usage: gorimon [--lang ja|en] [--scale N] [--fullscreen] [--no-save] [--record FILE] [--trace FILE]\n"
         "       gorimon [--lang ja|en] [--scale N] [--fullscreen] --watch SCRIPT | --watch-best\n"
         "       gorimon [--lang ja|en] --replay SCRIPT [--trace FILE]\n"
         "       gorimon --help | --version\n";
}

const char* Usage() {
  return "\n"
         "Steer the old ramen-shop owner round his shop, collect the toppings each\n"
         "customer orders, and keep away from the cooks.\n"
         "\n"
         "keys:\n"
         "  arrow keys, keypad 2 4 6 8   walk\n"
         "  Enter                        start a game (in a menu or the demo)\n"
         "  Space                        watch the demo (in a menu)\n"
         "  Esc                          pause and resume\n"
         "  F11, Alt+Enter               fullscreen on and off\n"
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
         "  --no-save        neither read nor save the high score, nor keep recordings\n"
         "  --record FILE    write the game's inputs as a replay script ('-' for stdout)\n"
         "  --trace FILE     write the state trace, of the window's game or of a replay\n"
         "                   ('-' for stdout)\n"
         "  --watch SCRIPT   watch a recording (a replay script) in the window\n"
         "  --watch-best     watch the kept recording of the best game played here\n"
         "  --replay SCRIPT  run a replay script with no window ('-' reads stdin)\n"
         "  --help           show this help\n"
         "  --version        show the version\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error) {
  Options o;
  bool sawReplay = false, sawWatch = false, sawTrace = false, sawWindowOption = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) {
        *error = "option " + a + " needs a value";
        return false;
      }
      *v = args[++i];
      return true;
    };
    auto fileName = [&](std::string* v, const char* what) {
      if (!value(v)) return false;
      if (v->empty()) *error = a + " needs " + what;
      return !v->empty();
    };
    if (a == "--help" || a == "-h") {
      o.mode = Options::Help;
    } else if (a == "--version") {
      if (o.mode != Options::Help) o.mode = Options::Version;
    } else if (a == "--replay") {
      if (!fileName(&o.script, "a script file name ('-' for standard input)")) return false;
      sawReplay = true;
    } else if (a == "--watch") {
      if (!fileName(&o.script, "a script file name ('-' for standard input)")) return false;
      sawWatch = true;
    } else if (a == "--watch-best") {
      o.watchBest = sawWatch = true;
    } else if (a == "--trace") {
      if (!fileName(&o.trace, "a file name ('-' for standard output)")) return false;
      sawTrace = true;
    } else if (a == "--record") {
      if (!fileName(&o.record, "a file name ('-' for standard output)")) return false;
    } else if (a == "--scale") {
      std::string v;
      if (!value(&v)) return false;
      if (v.size() != 1 || v[0] < '1' || v[0] > '8') {
        *error = "--scale takes a whole number from 1 to 8, not '" + v + "'";
        return false;
      }
      o.window.scale = v[0] - '0';
      sawWindowOption = true;
    } else if (a == "--lang") {
      std::string v;
      if (!value(&v)) return false;
      std::optional<Language> language = LanguageFromTag(v);
      if (!language) {
        *error = "--lang takes ja or en, not '" + v + "'";
        return false;
      }
      o.language = *language;
    } else if (a == "--fullscreen") {
      o.window.fullscreen = true;
      sawWindowOption = true;
    } else if (a == "--no-save") {  // harmless with --replay and --watch, which never save
      o.window.keepHighScore = false;
    } else {
      *error = "unknown option '" + a + "'";
      return false;
    }
  }
  if (o.mode == Options::Help || o.mode == Options::Version) {
    *out = o;
    return true;
  }
  if (sawReplay && sawWatch) {
    *error = "--replay and --watch do not go together";
    return false;
  }
  if (sawReplay && (sawWindowOption || !o.record.empty())) {
    *error = "--replay runs without a window: --scale, --fullscreen and --record do not apply";
    return false;
  }
  if (sawWatch && (sawTrace || !o.record.empty())) {
    *error = "--watch shows a recording: --record and --trace do not apply";
    return false;
  }
  if (o.trace == "-" && o.record == "-") {
    *error = "--record and --trace cannot both write to standard output";
    return false;
  }
  if (sawReplay) o.mode = Options::Replay;
  if (sawWatch) o.mode = Options::Watch;
  *out = o;
  return true;
}

}  // namespace gorimon
