// osprine-screenshot: the window at a font resolution, as a PNG.
//   osprine-screenshot DPI FILE [STATE]
// Starts a private X server whose resources give Xft.dpi, then the program
// on the build tree's data, and writes what the window shows. STATE is
// opening (the default), joining (while JOIN waits), joined, failed, lost,
// or joined-tooltip (with the pointer on the entry's icon, and the screen
// around the window), and lost-tooltip; long-tooltip and linefeeds-tooltip show the tooltip
// for a reply of 1 KiB without spaces, and for one of 200 line feeds.
#include "client.h"
#include "expected.h"
#include "peer.h"
#include "xdriver.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace osprine_test;

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: osprine-screenshot DPI FILE [STATE]\n");
        return 2;
    }
    const int dpi = std::atoi(argv[1]);
    const std::string state = argc == 4 ? argv[3] : "opening";
    const bool tooltip = state.size() > 8 && state.compare(state.size() - 8, 8, "-tooltip") == 0;
    try {
        use_program_data();
        XvfbServer server;
        XDriver x;
        x.font_dpi(dpi);
        TempDir dir;
        std::unique_ptr<Peer> peer;
        if (state == "joining")
            peer = std::make_unique<Peer>(address(), PeerScript{PeerScript::Mode::Silent});
        else if (state == "lost" || state == "lost-tooltip")
            peer = std::make_unique<Peer>(
                address(),
                PeerScript{PeerScript::Mode::Answer, "Rover 7 ready", 0, PeerScript::After::Close});
        else if (state == "long-tooltip")
            peer = std::make_unique<Peer>(
                address(), PeerScript{PeerScript::Mode::Answer, std::string(1024, 'x')});
        else if (state == "linefeeds-tooltip")
            peer = std::make_unique<Peer>(
                address(), PeerScript{PeerScript::Mode::Answer, std::string(200, '\n')});
        else if (state != "opening" && state != "failed")
            peer = std::make_unique<Peer>(address(),
                                          PeerScript{PeerScript::Mode::Answer, "Rover 7 ready"});
        Client client({program_under_test()}, dir);
        if (!x.find_window(client.pid(), kWindowDeadline))
            throw std::runtime_error("no window appeared");
        if (state != "opening") {
            const int scale = dpi > 96 ? dpi / 96 : 1;
            x.click(scale * kEntryX, scale * kBarY);
            x.type(address());
            x.click(scale * kJoinX, scale * kBarY);
            if (state == "joining" && !peer->wait_for_bytes(kGreeting.size(), 5s))
                throw std::runtime_error("JOIN did not start");
            if (state != "joining" && !client.wait_for_output("Receive Message"))
                throw std::runtime_error("JOIN did not end");
            if (tooltip)
                // The entry's icon, at the right end of the entry.
                x.move(scale * (200 - 12), scale * kBarY);
        }
        // Let the frame be drawn, and a tooltip come up.
        std::this_thread::sleep_for(tooltip ? 1500ms : 500ms);
        x.screenshot(argv[2], tooltip);
    } catch (const std::exception &error) {
        fprintf(stderr, "osprine-screenshot: %s\n", error.what());
        return 1;
    }
    return 0;
}
