// contact_sheet OUT.png [--columns N] [--tile WxH] IMAGE LABEL [IMAGE LABEL ...]
// Tiles the pictures with their labels under them (tools/contact_sheet.sh takes the screenshots).
#include "tools/contact_sheet/contact_sheet.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using trickshot::tools::Picture;

namespace {

// Exit code 2 means wrong arguments; a picture that cannot be read or written gives 1.
int Usage() {
  std::fprintf(stderr, "usage: contact_sheet OUT.png [--columns N] [--tile WxH] IMAGE LABEL [IMAGE LABEL ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string out = argv[1];
  trickshot::tools::SheetLayout layout;
  std::vector<Picture> pictures;
  std::vector<std::string> labels;
  int failed = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--columns" && i + 1 < argc) {
      layout.columns = std::atoi(argv[++i]);
      // atoi returns 0 for text that is no number, so that is turned away here too.
      if (layout.columns < 1) return Usage();
    } else if (a == "--tile" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &layout.tileWidth, &layout.tileHeight) != 2 || layout.tileWidth < 16 ||
          layout.tileHeight < 16)
        return Usage();
    } else if (i + 1 < argc) {
      Picture p;
      int channels = 0;
      // Asking for 4 channels makes the data width * height * 4 bytes, whatever the file itself
      // holds.
      if (stbi_uc* data = stbi_load(a.c_str(), &p.width, &p.height, &channels, 4)) {
        p.rgba.assign(data, data + size_t(p.width) * size_t(p.height) * 4);
        stbi_image_free(data);
      } else {
        std::fprintf(stderr, "contact_sheet: '%s' cannot be read (%s); its tile stays empty\n", a.c_str(),
                     stbi_failure_reason());
        // A zero size makes ComposeSheet leave the box dark.
        p = {};
        ++failed;
      }
      pictures.push_back(std::move(p));
      // The label is taken even after a failed load. This keeps both lists in step and stops the
      // label from being read as the next image.
      labels.push_back(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (pictures.empty()) return Usage();
  // Composed only after all arguments are read, so an option applies to the whole sheet wherever
  // it stands.
  const Picture sheet = trickshot::tools::ComposeSheet(pictures, labels, layout);
  if (!stbi_write_png(out.c_str(), sheet.width, sheet.height, 4, sheet.rgba.data(), sheet.width * 4)) {
    std::fprintf(stderr, "contact_sheet: '%s' cannot be written\n", out.c_str());
    return 1;
  }
  std::printf("%s: %zu tiles, %dx%d\n", out.c_str(), pictures.size(), sheet.width, sheet.height);
  // The sheet is written even if some pictures failed, but the exit code still tells the calling
  // script.
  return failed ? 1 : 0;
}
