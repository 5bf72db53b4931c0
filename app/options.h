// The trickshot executable's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace trickshot {

struct AppOptions {
  bool headless = false;          // --headless: no window, no GL, fixed frame time
  std::string screenshot;         // --screenshot FILE: render and write a PNG, then exit
  std::optional<int> frames;      // --frames N: stop after N frames
  std::optional<int> level;       // --level N
  std::string funnel;             // --funnel NAME
  std::string dataDir;            // --data-dir DIR
  std::string script;             // --script FILE
  std::string report;             // --report FILE
  int width = 540;                // --size WxH (window points, or headless pixels)
  int height = 1170;
  int frameRate = 60;             // --frame-rate N: the target frame rate
  bool gles = false;              // --gles: ask for an OpenGL ES 3.0 context
  float safeTop = 0, safeBottom = 0, safeLeft = 0, safeRight = 0;  // --safe-area T,B,L,R pixels
  bool testScene = false;         // --test-scene: the renderer's test scene instead of the game
  bool validate = false;          // --validate: check every level of every funnel, print the verdicts, exit
  bool verbose = false;           // --verbose: the log's detail lines on the console too
  bool adverts = false;           // --adverts: the simulated publisher SDK offers its adverts
  std::string abGroup;            // --ab-group NAME: play this A/B group (Control, A, B, C, D, All)
  std::optional<float> offlineFrom, offlineUntil;  // --offline FROM[-UNTIL]: the connection drops (seconds)
  std::optional<int> soak;        // --soak N: win N levels back to back with their solutions, in one process
  std::string solutions;          // --solutions DIR: where --soak finds the solution scripts
  bool solve = false;             // --solve: search each level's fewest winning shots (app/solver)
  std::string out;                // --out DIR: where --solve writes its solution scripts
  int jobs = 0;                   // --jobs N: worker processes for --solve (0: every CPU it may use)
  bool edit = false;               // --edit: the level editor on --level N of --funnel (development builds)
  std::vector<std::string> assetRoots;  // --asset-root DIR (repeatable): assets read before the shipped ones
  bool help = false;
};

// Parses argv; on a bad argument returns false with a one-line reason in `error`.
bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);
// The usage text for --help and for errors.
std::string Usage();

}  // namespace trickshot
