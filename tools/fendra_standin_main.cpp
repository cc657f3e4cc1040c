// fendra-standin --port <port> --users <file> [--prescribing-path <path>]
// Answers Fendra's login endpoint and web prescribing page on 127.0.0.1
// until interrupted. Prints "listening on <port>" once requests are
// answered (port 0: any free port). The prescribing page is served at the
// settings' InitXmlUrl, /Public/Vistrel/InitXML.aspx unless given.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "fendra_standin.h"

namespace {

int usage() {
    std::cerr << "usage: fendra-standin --port <port> --users <file> [--prescribing-path <path>]\n";
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    int port = -1;
    std::string usersPath;
    std::string prescribingPath = fendra::kDefaultPrescribingPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--port" || arg == "--users" || arg == "--prescribing-path") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--users") {
                usersPath = value;
                continue;
            }
            if (arg == "--prescribing-path") {
                if (value.empty() || value[0] != '/')
                    return usage();
                prescribingPath = value;
                continue;
            }
            char* end = nullptr;
            const long p = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || p < 0 || p > 65535)
                return usage();
            port = static_cast<int>(p);
        } else {
            return usage();
        }
    }
    if (port < 0 || usersPath.empty())
        return usage();

    // The server's threads inherit this mask, so the signals wait for us here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        fendra::StandIn standIn(fendra::loadUsers(usersPath));
        standIn.log = [](const std::string& line) { std::cout << line << std::endl; };
        standIn.prescribingPath = prescribingPath;
        const int bound = standIn.start(port);
        std::cout << "listening on " << bound << std::endl;

        int sig = 0;
        sigwait(&stopSignals, &sig);
        standIn.stop();
    } catch (const std::exception& e) {
        std::cerr << "fendra-standin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
