// A stand-in for the controlled side: osprine-test-peer [ADDRESS [REPLY]]
// listens on ADDRESS (a loopback address, 127.0.0.1 by default) port 9000,
// answers the greeting with REPLY and prints every token it decodes.
#include "peer.h"

#include <cstdio>
#include <iostream>
#include <thread>

int main(int argc, char **argv)
{
    const std::string address = argc > 1 ? argv[1] : "127.0.0.1";
    osprine_test::PeerScript script;
    if (argc > 2)
        script.reply = argv[2];
    try {
        osprine_test::Peer peer(address, script);
        std::cout << "listening on " << address << ":9000" << std::endl;
        osprine_test::TokenDecoder decoder;
        std::size_t seen = 0;
        while (!peer.wait_for_close(std::chrono::milliseconds(50))) {
            const std::string bytes = peer.received();
            if (bytes.size() <= seen)
                continue;
            if (seen == 0 && bytes.size() >= osprine_test::kGreeting.size()) {
                std::cout << "greeting received" << std::endl;
                seen = osprine_test::kGreeting.size();
            }
            if (seen < osprine_test::kGreeting.size())
                continue;
            for (const auto &event : decoder.feed(std::string_view(bytes).substr(seen)))
                std::cout << (event.is_token ? "" : "junk: ") << event.text << std::endl;
            seen = bytes.size();
        }
        std::cout << "client closed the link" << std::endl;
    } catch (const std::exception &error) {
        std::cerr << "osprine-test-peer: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
