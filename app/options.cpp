/*
 * Turns the argument list into AppOptions in one pass from left to right, then checks the options
 * against each other and fills in defaults that depend on more than one of them. Options with a
 * value take it through two lambdas that also move the loop index past it. The first problem ends
 * the parse with its reason in `error`, and the options are then only partly filled.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fmt/format.h>

namespace trickshot {

namespace {
// from_chars stops at the first character that does not fit, so the end check is what refuses
// "12x". Empty text, a leading plus or space and an overflowing number fail too. `out` may already
// be written when this returns false.
bool ToInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
// Works as ToInt does, so "2.5" passes and "2.5s" fails. Negative numbers pass as well, so the
// callers check the range.
bool ToFloat(const std::string& s, float& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

// The literals join across the #if blocks, which use the same macros as the parser, so the
// authoring and editor options are listed only where they are accepted. The text ends in a newline
// because main prints it as it is.
std::string Usage() {
  return "usage: trickshot [--headless | --screenshot FILE] [--frames N] [--level N] [--funnel NAME]\n"
         "                 [--data-dir DIR] [--script FILE] [--report FILE] [--size WxH]\n"
         "                 [--frame-rate N] [--safe-area TOP,BOTTOM,LEFT,RIGHT] [--gles]\n"
         "                 [--adverts] [--ab-group Control|A|B|C|D|All] [--offline FROM[-UNTIL]] [--verbose]\n"
#if defined(TRICKSHOT_AUTHORING_TOOLS)
         "       trickshot --test-scene [--headless | --screenshot FILE] [--frames N]   the renderer's test scene\n"
         "       trickshot --validate [--funnel NAME] [--level N] [--data-dir DIR]\n"
         "                 check every level of every funnel (or of one funnel, or one level)\n"
#endif
         "       trickshot --soak N [--level N] [--solutions DIR] [--data-dir DIR] [--report FILE]\n"
         "                 win N levels back to back with their solution scripts; memory at start and end\n"
#if defined(TRICKSHOT_AUTHORING_TOOLS)
         "       trickshot --solve [--level N] [--funnel NAME] [--report FILE] [--out DIR] [--jobs N]\n"
         "                 the fewest shots that win each level, their aim windows and a difficulty table\n"
#endif
#if defined(TRICKSHOT_EDITOR)
         "       trickshot --edit [--level N] [--funnel NAME]   the level editor (docs/editor.md)\n"
#endif
         "\n"
         "  --level N     play level N of the funnel straight away; N counts from 0, so --level 0 is\n"
         "                the level the game shows as 关卡1\n"
         "  --data-dir    where the progress is saved; headless and capture runs without it keep\n"
         "                their progress in memory and leave the player's save alone\n"
         "  --adverts     the simulated publisher services show their placeholder adverts\n"
         "  --ab-group    play this A/B group (B is the boss funnel)\n"
         "  --offline     the connection drops at FROM seconds (and returns at UNTIL)\n"
         "  --verbose     print the log's detail lines too (loads, service calls)\n"
         "  --asset-root  read assets from DIR before the shipped ones (a level of the same name\n"
         "                replaces the shipped one); may be given more than once\n";
}

bool ParseOptions(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
  o = {};
  // Width and height have defaults, so their values cannot tell whether --size was given; the
  // editor's default size below depends on that.
  bool sizeGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and advances `i` past it. An argument starting with two dashes is
    // not taken, so "--script --gles" reports a missing value. A single dash is let through, so
    // "-1" reaches the range check of `number`. An empty argument counts as a value.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
        error = fmt::format("{} needs a value", a);
        return false;
      }
      out = args[++i];
      return true;
    };
    auto number = [&](int& out, int min) {
      std::string v;
      if (!value(v)) return false;
      if (!ToInt(v, out) || out < min) {
        error = fmt::format("{} needs a whole number of at least {}, not '{}'", a, min, v);
        return false;
      }
      return true;
    };
    if (a == "--headless") {
      o.headless = true;
#if defined(TRICKSHOT_AUTHORING_TOOLS)
    } else if (a == "--test-scene") {
      o.testScene = true;
#endif
    } else if (a == "--gles") {
      o.gles = true;
#if defined(TRICKSHOT_AUTHORING_TOOLS)
    } else if (a == "--validate") {
      o.validate = true;
#endif
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--adverts") {
      o.adverts = true;
    } else if (a == "--ab-group") {
      if (!value(o.abGroup)) return false;
    } else if (a == "--offline") {
      std::string v;
      if (!value(v)) return false;
      // The search starts at 1 so that a leading minus is not taken for the separator: "5-20"
      // gives 5 and 20, while "-5" is read whole and refused as negative. Without a dash, substr
      // takes the whole text.
      const size_t dash = v.find('-', 1);
      float from = 0, until = 0;
      const bool ok = ToFloat(v.substr(0, dash), from) && from >= 0 &&
                      (dash == std::string::npos || (ToFloat(v.substr(dash + 1), until) && until > from));
      if (!ok) {
        error = fmt::format("--offline needs the seconds the connection drops at, and may add -SECONDS it returns at, not '{}'", v);
        return false;
      }
      o.offlineFrom = from;
      // Left empty without a dash, so no return time differs from a return at some second.
      if (dash != std::string::npos) o.offlineUntil = until;
#if defined(TRICKSHOT_AUTHORING_TOOLS)
    } else if (a == "--solve") {
      o.solve = true;
    } else if (a == "--out") {
      if (!value(o.out)) return false;
    } else if (a == "--jobs") {
      // At least 1, so a 0 in the field can only mean that --jobs was not given.
      if (!number(o.jobs, 1)) return false;
#endif
#if defined(TRICKSHOT_EDITOR)
    } else if (a == "--edit") {
      o.edit = true;
#endif
    } else if (a == "--asset-root") {
      std::string root;
      if (!value(root)) return false;
      // `value` accepts an empty argument, so it is refused here.
      if (root.empty()) {
        error = "--asset-root needs a folder";
        return false;
      }
      // Appended in command-line order, which is the order Run adds the roots in.
      o.assetRoots.push_back(root);
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return false;
    } else if (a == "--frames") {
      int n = 0;
      if (!number(n, 1)) return false;
      o.frames = n;
    } else if (a == "--level") {
      // Read into a plain int first and stored only when valid: the field is optional, so --level
      // 0 stays distinct from no --level.
      int n = 0;
      if (!number(n, 0)) return false;
      o.level = n;
    } else if (a == "--frame-rate") {
      if (!number(o.frameRate, 1)) return false;
    } else if (a == "--funnel") {
      if (!value(o.funnel)) return false;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return false;
      if (o.dataDir.empty()) {
        error = "--data-dir needs a directory, not an empty name";
        return false;
      }
    } else if (a == "--soak") {
      int n = 0;
      if (!number(n, 1)) return false;
      o.soak = n;
    } else if (a == "--solutions") {
      if (!value(o.solutions)) return false;
    } else if (a == "--script") {
      if (!value(o.script)) return false;
    } else if (a == "--report") {
      if (!value(o.report)) return false;
    } else if (a == "--size") {
      sizeGiven = true;
      std::string v;
      if (!value(v)) return false;
      const size_t x = v.find('x');
      // "540x1170" splits at index 3 into 540 and 1170. A missing side or a second x leaves text
      // that ToInt refuses.
      if (x == std::string::npos || !ToInt(v.substr(0, x), o.width) || !ToInt(v.substr(x + 1), o.height) ||
          o.width < 16 || o.height < 16) {
        error = fmt::format("--size needs WIDTHxHEIGHT of at least 16x16, not '{}'", v);
        return false;
      }
    } else if (a == "--safe-area") {
      std::string v;
      if (!value(v)) return false;
      float f[4] = {};
      size_t start = 0;
      int n = 0;
      // `n` counts the insets read. A part that is not a number or is negative stops the loop with
      // `n` below 4.
      for (; n < 4; ++n) {
        const size_t comma = v.find(',', start);
        const std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!ToFloat(part, f[n]) || f[n] < 0) break;
        if (comma == std::string::npos) {
          // The break skips the loop's own increment, so the last inset is counted here.
          ++n;
          break;
        }
        start = comma + 1;
      }
      // The comma count catches surplus text the loop never reads: "1,2,3,4,5" also leaves `n` at
      // 4, but has four commas.
      if (n != 4 || std::count(v.begin(), v.end(), ',') != 3) {
        error = fmt::format("--safe-area needs four insets in pixels, TOP,BOTTOM,LEFT,RIGHT, not '{}'", v);
        return false;
      }
      o.safeTop = f[0];
      o.safeBottom = f[1];
      o.safeLeft = f[2];
      o.safeRight = f[3];
    } else {
      // An option whose block is not compiled into this build ends here too.
      error = fmt::format("unknown option '{}'", a);
      return false;
    }
  }
  // The combinations are checked after the loop, so the order of the options on the command line
  // does not matter.
  if (o.headless && !o.screenshot.empty()) {
    error = "--screenshot renders in a window and cannot be combined with --headless";
    return false;
  }
  // This tests whether a level was given, not its number, so --level 0 is refused as well.
  if (o.testScene && o.level) {
    error = "--test-scene shows the renderer's test scene and cannot be combined with --level";
    return false;
  }
  if (o.soak && !o.script.empty()) {
    error = "--soak plays each level's solution and cannot be combined with --script";
    return false;
  }
  if (o.soak && o.validate) {
    error = "--soak and --validate are separate runs";
    return false;
  }
  if (o.solve && (!o.screenshot.empty() || o.testScene || o.validate || !o.script.empty())) {
    error = "--solve plays the levels itself and cannot be combined with --screenshot, --test-scene, --validate or --script";
    return false;
  }
  if (o.edit && (o.testScene || o.validate)) {
    error = "--edit opens the level editor and cannot be combined with --test-scene or --validate";
    return false;
  }
  // The editor's panels want a wide window.
  if (o.edit && !sizeGiven) {
    o.width = 1400;
    o.height = 940;
  }
  // Run writes the picture at its last frame, so a capture needs a frame limit; without one that
  // frame would never come.
  if (!o.screenshot.empty() && !o.frames) o.frames = 30;
  return true;
}

}  // namespace trickshot
