// osprine-screenshot: the window as it opens at a font resolution, as a PNG.
//   osprine-screenshot DPI FILE
// Starts a private X server whose resources give Xft.dpi, then the program
// on the build tree's data, and writes what the window shows.
#include "client.h"
#include "xdriver.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace osprine_test;

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: osprine-screenshot DPI FILE\n");
        return 2;
    }
    try {
        use_build_tree_data();
        XvfbServer server;
        XDriver x;
        x.font_dpi(std::atoi(argv[1]));
        TempDir dir;
        Client client({OSPRINE_BINARY}, dir);
        if (!x.find_window(client.pid(), 10s))
            throw std::runtime_error("no window appeared");
        // Let the first frame be drawn.
        std::this_thread::sleep_for(500ms);
        x.screenshot(argv[2]);
    } catch (const std::exception &error) {
        fprintf(stderr, "osprine-screenshot: %s\n", error.what());
        return 1;
    }
    return 0;
}
